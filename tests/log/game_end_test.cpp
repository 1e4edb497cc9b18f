// The end event of real games: the score and what became of the caller's
// place in the list; an entry lost after the congratulations logged before
// the end; local play with a line attached said on standard error and in
// the log.
#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <fcntl.h>

#include <regex>
#include <string>
#include <vector>

#include "tests/game/list_file.h"
#include "tests/support/door_file.h"
#include "tests/support/key_one_questions.h"
#include "tests/support/node_dir.h"

namespace {

// The events of the log, after the date, the time and the node folder.
std::vector<std::string> Events(const std::string& log) {
  std::vector<std::string> events;
  size_t at = 0;
  while (at < log.size()) {
    size_t end = log.find('\n', at);
    const std::string line = log.substr(at, end - at);
    size_t third = line.find(' ', line.find(' ', line.find(' ') + 1) + 1);
    events.push_back(line.substr(third + 1));
    at = end == std::string::npos ? log.size() : end + 1;
  }
  return events;
}

// 15 right and 5 wrong, then Q; then what the list asks after the game.
std::string SeventyFive(const std::string& afterGame) {
  std::string keys = "expect [y/n]\nsend n\n";
  for (int i = 0; i < 20; ++i)
    keys += std::string("expect Enter Answer\nsend ") + (i < 15 ? '1' : '2') + "\n";
  return keys + "expect Enter Answer\nsend q\n" + afterGame;
}

const std::vector<std::string> LocalGame = {"--log=door.log", "--console=none", "--clock=virtual",
                                            "--keys=keys.txt", "/L"};

TEST(GameEnd, TheEndSaysTheScoreAndWhatBecameOfTheEntry) {
  ASSERT_FALSE(KeyOneQuestions().empty());
  const std::string entry = R"(" 75% ...................LOCAL USAGE..)";
  const struct {
    const char* Name;
    std::vector<std::string> List;  // QUORIXTG.TOP's entries; none: no list yet
    std::string AfterGame;
    std::string Verdict;  // the top-ten event; empty for none
    std::string End;
  } cases[] = {
      {"enters the list",
       {},
       "expect ENTER key\nsend \\r\n",
       "top ten stored " + entry,
       "end exit 0: quit; 15 right, 5 wrong, 75%; top ten: stored"},
      {"not above the lowest entry",
       std::vector<std::string>(10, " 90% ..........................BEST..01-01-26"),
       "expect [y/n]\nsend n\n", "",
       "end exit 0: quit; 15 right, 5 wrong, 75%; top ten: not above the lowest entry"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    NodeDir node;
    node.Write("QUORIXTG.DAT", KeyOneQuestions());
    node.Write("keys.txt", SeventyFive(c.AfterGame));
    if (!c.List.empty()) node.Write("QUORIXTG.TOP", ListFile(c.List));
    RunResult run = RunQuorix(node, LocalGame);
    EXPECT_EQ(run.ExitCode, 0) << run.Err;
    std::vector<std::string> events = Events(node.Read("door.log"));
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back(), c.End);
    if (!c.Verdict.empty()) {
      ASSERT_GE(events.size(), 3u);
      EXPECT_EQ(events[events.size() - 2].rfind(c.Verdict, 0), 0u) << events[events.size() - 2];
    }
  }
}

// SIGTERM while the door waits for the update lock, after the caller was
// congratulated: the entry's verdict comes before the end.
TEST(GameEnd, AnEntryLostToASignalDuringTheLockWaitIsLoggedBeforeTheEnd) {
  ASSERT_FALSE(KeyOneQuestions().empty());
  NodeDir node;
  node.Write("QUORIXTG.DAT", KeyOneQuestions());
  node.Write("keys.txt", SeventyFive("expect ENTER key\nsend \\r\n"));
  // Another node holds the update lock throughout.
  int lock = open(node.File("QUORIXTG.$LK").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  ASSERT_EQ(flock(lock, LOCK_EX), 0);
  int watch = inotify_init1(IN_CLOEXEC);
  ASSERT_GE(inotify_add_watch(watch, node.File("QUORIXTG.$LK").c_str(), IN_OPEN), 0);
  pid_t pid = StartQuorix(node, LocalGame);
  // The door's first open of the lock file starts its wait.
  pollfd p{watch, POLLIN, 0};
  ASSERT_EQ(poll(&p, 1, 30000), 1) << "the door never tried the update lock";
  kill(pid, SIGTERM);
  EXPECT_EQ(WaitChild(pid, 30), 143);
  close(watch);
  close(lock);
  std::vector<std::string> events = Events(node.Read("door.log"));
  ASSERT_EQ(events.size(), 3u) << node.Read("door.log");
  EXPECT_TRUE(std::regex_match(
      events[1], std::regex(R"(top ten not stored " 75% \.{19}LOCAL USAGE\.\.\d\d-\d\d-\d\d": )"
                            R"(the run ended before it was stored \(signal SIGTERM\))")))
      << events[1];
  EXPECT_EQ(events[2],
            "end exit 143: signal SIGTERM; 15 right, 5 wrong, 75%; top ten: not stored, the run "
            "ended before it was stored");
}

// The door information file says local play while a line is attached: the
// caller on it would see nothing. Said on standard error and in the log;
// the game plays on the local console.
TEST(GameEnd, LocalPlayWithALineAttachedIsSaid) {
  NodeDir node;
  node.Write("MVDOORS.DAT", RemoteDoorFile({.Rate = "0"}));
  node.Write("keys.txt", GameScript('n', 1, '1'));
  RunResult run = RunQuorix(node, {"--log=door.log", "--console=none", "--clock=virtual",
                                   "--keys=keys.txt", "--com1=stdio"});
  EXPECT_EQ(run.ExitCode, 0) << run.Err;
  const std::string warning =
      "local play, yet COM1 has a line (stdio): the door information file gives rate 0 or none "
      "was found; a caller on that line sees nothing";
  EXPECT_EQ(run.Err, "quorixtg: " + warning + "\n");
  std::vector<std::string> events = Events(node.Read("door.log"));
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(events[0], R"(start "JOE CALLER" local)");
  EXPECT_EQ(events[1], warning);
  EXPECT_EQ(events[2].rfind("end exit 0: quit; ", 0), 0u) << events[2];
}

}  // namespace
