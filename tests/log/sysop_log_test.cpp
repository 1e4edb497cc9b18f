// The sysop's log: nodes of the real door sharing one log file, each run's
// start and end (with why it ended), and lines that stay whole when many
// processes append at once.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <chrono>

#include <algorithm>
#include <map>
#include <regex>
#include <sstream>
#include <thread>

#include "platform/dos/sysop_log.h"
#include "platform/host/core/sysop_log_file.h"
#include "tests/support/child.h"
#include "tests/support/door_file.h"
#include "tests/support/files.h"
#include "tests/support/node_dir.h"
#include "tests/support/temp_dir.h"

namespace {

const std::regex LogLine(R"(^(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d) (\S+) (.+)$)");

// The log's events by node folder, in the order written; a line that is not
// whole fails the test.
std::map<std::string, std::vector<std::string>> EventsByNode(const std::string& log) {
  std::map<std::string, std::vector<std::string>> events;
  std::istringstream lines(log);
  std::string line;
  while (std::getline(lines, line)) {
    std::smatch m;
    if (!std::regex_match(line, m, LogLine)) {
      ADD_FAILURE() << "not a whole log line: " << line;
      continue;
    }
    events[m[2]].push_back(m[3]);
  }
  EXPECT_TRUE(log.empty() || log.back() == '\n') << "the last line is cut";
  return events;
}

struct RunCase {
  const char* Name;
  std::string DoorFile;           // MVDOORS.DAT; empty for none
  std::string Caller;             // the script caller on COM1; empty for no line
  std::string Keys;               // the local keyboard script; empty for none
  std::vector<std::string> Door;  // door parameters
  int Exit;
  std::vector<std::string> Events;  // every event the node logs, in order
  bool NoQuestions = false;
  const char* Directory = nullptr;  // a directory of this name in the node
};

std::string Remote(const std::string& minutes = "30") {
  DoorFileFields f;
  f.Minutes = minutes;
  return RemoteDoorFile(f);
}

const std::string StartRemote = R"(start "JOE CALLER" COM1 script:caller.txt rate 38400)";

TEST(SysopLog, NodesSharingOneLogEachLogTheirStartAndWhyTheyEnded) {
  const std::string silent = "expect [y/n]\nsend n\n" + Repeat("expect Timed Out!\n", 13);
  RunCase cases[] = {
      {"quit",
       Remote(),
       GameScript('n', 2, '1'),
       "",
       {},
       0,
       {StartRemote, "end exit 0: quit; R right, W wrong, P%; top ten: fewer than 20 answers"}},
      {"time-out run",
       Remote(),
       silent,
       "",
       {},
       0,
       {StartRemote,
        "end exit 0: time-out run; R right, W wrong, P%; top ten: fewer than 20 answers"}},
      {"carrier lost",
       Remote(),
       "expect [y/n]\nhangup\n",
       "",
       {},
       0,
       {StartRemote, "end exit 0: carrier lost: the script hung up"}},
      {"out of time",
       Remote("3"),
       "expect [y/n]\nsend n\nexpect allotted time\n",
       "",
       {},
       0,
       {StartRemote,
        "end exit 0: out of time; R right, W wrong, P%; top ten: fewer than 20 answers"}},
      {"sysop hangs up",
       Remote(),
       "expect [y/n]\nexpect never comes\n",
       "expect [y/n]\nkey shift-f9\n",
       {},
       0,
       {StartRemote, "end exit 0: sysop key Shift+F9, hang-up"}},
      {"sysop sends back",
       "",
       "",
       "expect [y/n]\nkey shift-f1\n",
       {"/L"},
       1,
       {R"(start "Local Usage" local)", "end exit 1: sysop key Shift+F1, back to the BBS"}},
      {"a limits file that cannot be opened",
       "",
       "",
       "expect [y/n]\nsend n\nexpect Enter Answer\nsend q\n",
       {"/L"},
       0,
       {R"(start "Local Usage" local)",
        "cannot open QUORIXTG.LMT (NODE/QUORIXTG.LMT): DOS error 5, access denied",
        "end exit 0: quit; R right, W wrong, P%; top ten: fewer than 20 answers"},
       false,
       "QUORIXTG.LMT"},
      {"a script step that waits too long",
       "",
       "",
       "expect never comes\n",
       {"--script-timeout=1", "/L"},
       125,
       {R"(start "Local Usage" local)",
        R"(end exit 125: error: keys.txt:1: expect "never comes" not seen in 1 clock seconds)"}},
      {"no door file", "", "", "", {}, 1, {"end exit 1: error: MVDOORS.DAT not found"}},
      {"no question file",
       "",
       "",
       "",
       {"/L"},
       1,
       {"end exit 1: error: QUORIXTG.DAT not found"},
       true},
      {"a name holding a control byte",
       RemoteDoorFile({.Name = "JOE\x1b[2JCALLER"}),
       GameScript('n', 2, '1'),
       "",
       {},
       0,
       {R"(start "JOE?[2JCALLER" COM1 script:caller.txt rate 38400)",
        "end exit 0: quit; R right, W wrong, P%; top ten: fewer than 20 answers"}},
      {"port without a line",
       Remote(),
       "",
       "",
       {},
       0,
       {StartRemote.substr(0, StartRemote.find(" script:")) + " (no line) rate 38400",
        "end exit 0: error: COM1 is not responding: UART not responding!"}},
  };
  TempDir shared;
  const std::string log = shared.Path("sysop.log");
  std::vector<std::unique_ptr<NodeDir>> nodes;
  std::vector<pid_t> pids;
  for (const RunCase& c : cases) {
    nodes.push_back(std::make_unique<NodeDir>());
    NodeDir& node = *nodes.back();
    if (c.NoQuestions) unlink(node.File("QUORIXTG.DAT").c_str());
    if (c.Directory) mkdir(node.File(c.Directory).c_str(), 0755);
    if (!c.DoorFile.empty()) node.Write("MVDOORS.DAT", c.DoorFile);
    std::vector<std::string> args = {"--log=" + log, "--console=none", "--clock=virtual"};
    if (!c.Caller.empty()) {
      node.Write("caller.txt", c.Caller);
      args.push_back("--com1=script:caller.txt");
    }
    if (!c.Keys.empty()) {
      node.Write("keys.txt", c.Keys);
      args.push_back("--keys=keys.txt");
    }
    args.insert(args.end(), c.Door.begin(), c.Door.end());
    pids.push_back(StartQuorix(node, args));
  }
  for (size_t i = 0; i < pids.size(); ++i) {
    EXPECT_EQ(WaitChild(pids[i], 120), cases[i].Exit)
        << cases[i].Name << ": " << nodes[i]->Read(".stderr");
  }
  auto events = EventsByNode(Slurp(log));
  for (size_t i = 0; i < pids.size(); ++i) {
    SCOPED_TRACE(cases[i].Name);
    for (std::string& e : cases[i].Events) {
      size_t at = e.find("NODE/");
      if (at != std::string::npos) e.replace(at, 4, nodes[i]->Path);
    }
    // The score depends on the questions drawn; its form does not.
    std::vector<std::string> logged;
    for (const std::string& e : events[nodes[i]->Path])
      logged.push_back(std::regex_replace(e, std::regex(R"(\d+ right, \d+ wrong, \d+%)"),
                                          "R right, W wrong, P%"));
    EXPECT_EQ(logged, cases[i].Events);
  }
}

// A signal ends the run; the log names it, and the exit code is 128 + it.
TEST(SysopLog, ASignalEndsTheRunAndIsLogged) {
  NodeDir node;
  node.Write("keys.txt", "expect never comes\n");
  pid_t pid = StartQuorix(node, {"--log=door.log", "--console=none", "--keys=keys.txt", "/L"});
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (node.Read("door.log").find("start") == std::string::npos &&
         std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  kill(pid, SIGTERM);
  EXPECT_EQ(WaitChild(pid, 30), 143);
  auto events = EventsByNode(node.Read("door.log"));
  EXPECT_EQ(events[node.Path], (std::vector<std::string>{R"(start "Local Usage" local)",
                                                         "end exit 143: signal SIGTERM"}));
}

// A --log that names no file is a bad option; a log that cannot be opened
// is said on standard error and the caller plays on without a log. A
// refusal after the log opened is its end event.
TEST(SysopLog, ALogNamingNoFileIsRefusedAndOneThatCannotBeOpenedCostsNoGame) {
  NodeDir node;
  ASSERT_EQ(mkfifo(node.File("fifo").c_str(), 0600), 0);
  ASSERT_EQ(mkdir(node.File("logs").c_str(), 0755), 0);
  const struct {
    const char* Option;
    const char* Says;
  } refused[] = {
      {"--log=.", "--log=.: Is a directory"},
      {"--log=logs", "--log=logs: Is a directory"},
      {"--log=logs/", "--log=logs/: Is a directory"},
      {"--log=", "bad option --log="},
  };
  for (const auto& r : refused) {
    RunResult run = RunQuorix(node, {r.Option, "--console=none", "/L"}, 30);
    EXPECT_EQ(run.ExitCode, 125) << r.Option;
    EXPECT_NE(run.Err.find(r.Says), std::string::npos) << run.Err;
  }
  node.Write("keys.txt", GameScript('n', 1, '1'));
  const struct {
    const char* Option;
    const char* Says;
  } unusable[] = {
      {"--log=no/such/dir/door.log",
       "quorixtg: --log=no/such/dir/door.log: No such file or directory; playing on without a "
       "log\n"},
      {"--log=fifo", "quorixtg: --log=fifo: "},  // no reader: at once, not a hang
  };
  for (const auto& u : unusable) {
    RunResult run = RunQuorix(
        node, {u.Option, "--console=none", "--clock=virtual", "--keys=keys.txt", "/L"}, 30);
    EXPECT_EQ(run.ExitCode, 0) << u.Option << ": " << run.Err;
    EXPECT_EQ(run.Err.rfind(u.Says, 0), 0u) << run.Err;
    EXPECT_EQ(std::count(run.Err.begin(), run.Err.end(), '\n'), 1) << run.Err;
  }
  RunResult run = RunQuorix(node, {"--log=door.log", "--drive=C:no-such-dir", "/L"}, 30);
  EXPECT_EQ(run.ExitCode, 125);
  EXPECT_EQ(
      EventsByNode(node.Read("door.log"))[node.Path],
      (std::vector<std::string>{"end exit 125: error: --drive=C:no-such-dir: no such directory"}));
}

// A line that a file-size limit (as a full disk would) cuts short is ended
// and marked as cut, so that the next node's line starts on its own line.
TEST(SysopLog, ALineCutShortIsEndedAndMarkedAndTheNextStaysWhole) {
  NodeDir node;
  node.Write("keys.txt", GameScript('n', 1, '1'));
  const std::vector<std::string> args = {"--log=door.log", "--console=none", "--clock=virtual",
                                         "--keys=keys.txt", "/L"};
  node.Write("door.log", "");
  // Room for part of the start line only.
  pid_t cut = StartQuorix(node, args, [] {
    rlimit limit = {30, 30};
    setrlimit(RLIMIT_FSIZE, &limit);
  });
  EXPECT_EQ(WaitChild(cut, 60), 0) << node.Read(".stderr");
  ASSERT_EQ(node.Read("door.log").size(), 30u);
  EXPECT_EQ(WaitChild(StartQuorix(node, args), 60), 0);
  std::istringstream lines(node.Read("door.log"));
  std::string first, line;
  std::getline(lines, first);
  EXPECT_EQ(first.size(), 30u + std::string(" [cut]").size()) << first;
  EXPECT_EQ(first.substr(30), " [cut]");
  std::vector<std::string> events;
  while (std::getline(lines, line)) {
    std::smatch m;
    EXPECT_TRUE(std::regex_match(line, m, LogLine)) << line;
    events.push_back(m[3]);
  }
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0], R"(start "Local Usage" local)");
}

// An event longer than a line may be is cut to 2000 bytes with "..." at the
// end, never inside a UTF-8 character; one that fits is left whole.
TEST(SysopLog, ALongEventIsCutToOneLineOf2000Bytes) {
  std::string twoByte;
  for (int i = 0; i < 2500; ++i) twoByte += "\u00e9";
  const struct {
    const char* Name;
    std::string Event;
    bool Cut;
  } cases[] = {{"ASCII", std::string(5000, 'x'), true},
               {"two-byte characters", twoByte, true},
               {"fits", std::string(1900, 'f'), false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TempDir dir;
    const std::string log = dir.Path("door.log");
    pid_t pid = fork();
    if (pid == 0) {
      std::string error;
      if (!OpenSysopLog(log, error)) _exit(1);
      LogSysopEvent(c.Event);
      _exit(0);
    }
    HoldChild(pid);
    ASSERT_EQ(WaitChild(pid, 30), 0);
    const std::string text = Slurp(log);
    ASSERT_FALSE(text.empty());
    ASSERT_EQ(text.find('\n'), text.size() - 1) << "one line";
    const std::string line = text.substr(0, text.size() - 1);
    if (!c.Cut) {
      EXPECT_EQ(line.substr(line.size() - c.Event.size()), c.Event);
      continue;
    }
    // The prefix (date, time, node) is ASCII: ASCII fills the line exactly,
    // a two-byte character that does not fit whole is left out.
    EXPECT_LE(line.size(), 2000u);
    EXPECT_GE(line.size(), c.Event[0] == 'x' ? 2000u : 1999u);
    ASSERT_EQ(line.substr(line.size() - 3), "...");
    const std::string kept = line.substr(0, line.size() - 3);
    EXPECT_EQ(kept.substr(kept.size() - 2), c.Event.substr(0, 2));
  }
}

// Many processes appending long lines at once: every line arrives whole.
TEST(SysopLog, LinesFromManyProcessesStayWhole) {
  TempDir dir;
  const std::string log = dir.Path("shared.log");
  constexpr int Writers = 8, LinesEach = 300;
  std::vector<pid_t> pids;
  for (int w = 0; w < Writers; ++w) {
    pid_t pid = fork();
    if (pid == 0) {
      std::string error;
      if (!OpenSysopLog(log, error)) _exit(1);
      for (int i = 0; i < LinesEach; ++i)
        LogSysopEvent("writer " + std::to_string(w) + " line " + std::to_string(i) + " " +
                      std::string(1000, char('a' + w)));
      _exit(0);
    }
    HoldChild(pid);
    pids.push_back(pid);
  }
  for (pid_t pid : pids) EXPECT_EQ(WaitChild(pid, 60), 0);
  std::istringstream lines(Slurp(log));
  std::string line;
  int count[Writers] = {};
  const std::regex event(R"(^\S+ \S+ \S+ writer (\d) line \d+ ([a-h])\2{999}$)");
  while (std::getline(lines, line)) {
    std::smatch m;
    ASSERT_TRUE(std::regex_match(line, m, event)) << line.substr(0, 120);
    ASSERT_EQ(m[2].str()[0], 'a' + std::stoi(m[1]));
    ++count[std::stoi(m[1])];
  }
  for (int w = 0; w < Writers; ++w) EXPECT_EQ(count[w], LinesEach);
}

}  // namespace
