#include "tests/faults/list_nodes.h"

#include <sys/stat.h>

#include <cstdlib>

// A game of `answers` answers of which `percent` in a hundred are right,
// then Q; then ENTER at the prompt under the list shown after the game
// (the ENTER prompt, or the colour question when the score did not place).
std::string GameKeys(int percent, int answers) {
  std::string s = "expect [y/n]\nsend n\n";
  for (int i = 0; i < answers; ++i)
    s += std::string("expect Enter Answer\nsend ") + (i * 100 < percent * answers ? '1' : '2') +
         "\n";
  return s + "expect Enter Answer\nsend q\nexpect Review -\nexpect      \nsend \\r\n";
}

// A node of the BBS whose list lives in the shared directory as T:\BUL, and
// whose caller scores `percent`.
ListNode::ListNode(const std::string& name, int percent) {
  Dir.Write("QUORIXTG.DAT", KeyOneQuestions());
  Dir.Write("MVDOORS.DAT", DoorFileFor(name, 0));
  Dir.Write("keys.txt", GameKeys(percent, percent % 5 == 0 ? 20 : 100));
  Dir.Write("node.log", "");
  chmod(Dir.File("node.log").c_str(), 0666);  // a node may run as another user
}
DoorStart ListNode::Start(const std::string& shared, long sizeLimit,
                          const std::vector<std::string>& machine) const {
  // The sysop's log says what a node met in the shared folder, should one fail.
  std::vector<std::string> args = {"--console=none", "--seed=7", "--keys=keys.txt",
                                   "--log=node.log", "--drive=T:" + shared};
  args.insert(args.end(), machine.begin(), machine.end());
  args.insert(args.end(), {"/P", "T:\\BUL"});
  return {args, -1, sizeLimit};
}

std::vector<std::string> SplitCrLf(const std::string& text, bool& wellEnded) {
  std::vector<std::string> lines;
  size_t at = 0;
  wellEnded = true;
  while (at < text.size()) {
    size_t end = text.find("\r\n", at);
    if (end == std::string::npos) {
      wellEnded = false;
      lines.push_back(text.substr(at));
      break;
    }
    lines.push_back(text.substr(at, end - at));
    at = end + 2;
  }
  return lines;
}

// The colour bulletin's line without its colour sequences; empty when the
// line is not framed as the bulletin frames it.
std::string Uncoloured(const std::string& line) {
  const std::string tail = "\x1b[0;40m";
  if (line.size() < 10 + tail.size() || line.compare(0, 2, "\x1b[") != 0 || line[2] != '3' ||
      line[3] < '1' || line[3] > '6' || line.compare(4, 6, ";40;1m") != 0 ||
      line.compare(line.size() - tail.size(), tail.size(), tail) != 0)
    return "";
  return line.substr(10, line.size() - 10 - tail.size());
}

// Whether the list file (or, with colour, the bulletin) is whole: twelve CR
// LF lines, the two heading lines, ten entries. The plain lines go to lines.
bool WholeList(const std::string& text, bool colour, std::vector<std::string>& lines,
               std::string& why) {
  bool wellEnded = false;
  lines = SplitCrLf(text, wellEnded);
  if (!wellEnded || lines.size() != 12) {
    why = "not twelve CR LF lines: " + std::to_string(lines.size()) + " lines, " +
          std::to_string(text.size()) + " bytes";
    return false;
  }
  if (colour) {
    for (std::string& line : lines) {
      std::string plain = Uncoloured(line);
      if (plain.empty()) {
        why = "a bulletin line without its colours: " + line;
        return false;
      }
      line = plain;
    }
  }
  if (lines[0] != Title || lines[1] != Heading) {
    why = "heading lines wrong: " + lines[0] + " / " + lines[1];
    return false;
  }
  for (size_t i = 2; i < 12; ++i) {
    if (lines[i].size() != 45 || lines[i].compare(3, 2, "% ") != 0) {
      why = "entry line " + std::to_string(i + 1) + " not an entry: " + lines[i];
      return false;
    }
  }
  return true;
}

Entry ParseEntry(const std::string& line) {
  Entry e;
  e.Percent = std::atoi(line.substr(0, 3).c_str());
  std::string name = line.substr(5, 30);
  e.Name = name.substr(name.find_first_not_of('.'));
  return e;
}

std::string PlaceholderList() {
  std::vector<std::string> lines = {Title, Heading};
  for (int i = 0; i < 10; ++i) lines.push_back(Placeholder);
  return CrLf(lines);
}

std::string ColourList(const std::string& plain) {
  bool ended = false;
  std::string text;
  for (const std::string& line : SplitCrLf(plain, ended))
    text += "\x1b[32;40;1m" + line + "\x1b[0;40m\r\n";
  return text;
}
