#pragma once
// Nodes of one BBS sharing a top-ten list, and the list's files as the
// host's bulletin viewer reads them: for the tests of the list under faults
// and races.
#include <string>
#include <vector>

#include "tests/faults/door_process.h"
#include "tests/support/key_one_questions.h"

inline const std::string Title = ">>>>>>> QUORIX TRIVIA FOR MORVANE BBS <<<<<<";
inline const std::string Heading = "             - Top Ten Review -";
inline const std::string Placeholder = "  0% .................YOUR NAME COULD BE HERE";

struct Entry {
  int Percent = 0;
  std::string Name;
};

// A game of `answers` answers of which `percent` in a hundred are right,
// then Q; then ENTER at the prompt under the list shown after the game
// (the ENTER prompt, or the colour question when the score did not place).
std::string GameKeys(int percent, int answers);

// The machine options of the nodes of a test: the virtual clock unless
// said otherwise.
inline const std::vector<std::string> OnTheVirtualClock = {"--clock=virtual"};

// A node of the BBS whose list lives in the shared directory as T:\BUL, and
// whose caller scores `percent`.
struct ListNode {
  NodeDir Dir;
  ListNode(const std::string& name, int percent);
  DoorStart Start(const std::string& shared, long sizeLimit = -1,
                  const std::vector<std::string>& machine = OnTheVirtualClock) const;
};

std::vector<std::string> SplitCrLf(const std::string& text, bool& wellEnded);

// The colour bulletin's line without its colour sequences; empty when the
// line is not framed as the bulletin frames it.
std::string Uncoloured(const std::string& line);

// Whether the list file (or, with colour, the bulletin) is whole: twelve CR
// LF lines, the two heading lines, ten entries. The plain lines go to lines.
bool WholeList(const std::string& text, bool colour, std::vector<std::string>& lines,
               std::string& why);

Entry ParseEntry(const std::string& line);

std::string PlaceholderList();
std::string ColourList(const std::string& plain);
