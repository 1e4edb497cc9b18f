// The real binary: machine options that stop it before the door starts, and
// signals that end its run with the documented code after the exit chain.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/support/child.h"
#include "tests/support/files.h"
#include "tests/support/node_dir.h"

namespace {

bool Exists(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0;
}

struct Node : NodeDir {
  // The file says the door is up and waiting for its first answer.
  Node() { Write("keys.txt", "expect [y/n]\nscreen up.txt\n"); }
};

// Starts the door on the real clock (so that it waits for its caller while
// the test signals it), waits until it is running, sends the signals, and
// returns its exit code (128 + n when signal n killed it outright).
int RunAndSignal(const Node& node, const std::vector<std::string>& extra,
                 const std::vector<int>& signals) {
  int input[2];
  if (pipe(input) != 0) return -1;
  ChildStart start;
  start.Dir = node.Path;
  start.Argv = {QX_BINARY, "--console=none", "--keys=keys.txt", "--screen=screen.txt"};
  start.Argv.insert(start.Argv.end(), extra.begin(), extra.end());
  start.Argv.push_back("/L");
  start.In = input[0];
  start.OutFile = "out.txt";
  start.Err = KeepFd;
  start.InChild = [&input] { close(input[1]); };
  pid_t pid = StartChild(start);
  close(input[0]);
  // Bounded: a door that never comes up fails the test instead of hanging it.
  for (int i = 0; i < 3000 && !Exists(node.Path + "/up.txt"); ++i) usleep(10000);
  for (int s : signals) kill(pid, s);
  int status = 0;
  for (int i = 0; i < 3000; ++i) {
    if (waitpid(pid, &status, WNOHANG) == pid) {
      close(input[1]);
      if (WIFEXITED(status)) return WEXITSTATUS(status);
      return WIFSIGNALED(status) ? 1000 + WTERMSIG(status) : -1;
    }
    usleep(10000);
  }
  kill(pid, SIGKILL);
  waitpid(pid, &status, 0);
  close(input[1]);
  return -1;
}

struct SignalRun {
  const char* Name;
  std::vector<std::string> Extra;
  std::vector<int> Signals;
  int ExitCode;
};

TEST(SignalsBinary, EndTheRunWithTheirCodeAfterTheExitChain) {
  const SignalRun runs[] = {
      {"SIGTERM", {}, {SIGTERM}, 128 + SIGTERM},
      {"SIGHUP without a stdio line", {}, {SIGHUP}, 128 + SIGHUP},
      {"SIGINT", {}, {SIGINT}, 128 + SIGINT},
      // With a stdio line SIGHUP is that line's lost carrier, not an end:
      // the SIGTERM after it is what ends this local game.
      {"SIGHUP on a stdio line", {"--com1=stdio"}, {SIGHUP, SIGTERM}, 128 + SIGTERM},
  };
  for (const SignalRun& run : runs) {
    SCOPED_TRACE(run.Name);
    Node node;
    ASSERT_TRUE(Exists(node.Path + "/QUORIXTG.DAT"));
    int code = RunAndSignal(node, run.Extra, run.Signals);
    EXPECT_EQ(code, run.ExitCode);
    // The screen file is the machine's last step, after the chain; the
    // door's exit step in the chain has taken its status line off row 25.
    ASSERT_TRUE(Exists(node.Path + "/screen.txt"));
    ASSERT_TRUE(Exists(node.Path + "/up.txt"));
    std::string screen = Slurp(node.Path + "/screen.txt");
    EXPECT_NE(screen.find("QUORIX TRIVIA"), std::string::npos) << screen;
    EXPECT_NE(Slurp(node.Path + "/up.txt").find("Security:"), std::string::npos);
    EXPECT_EQ(screen.find("Security:"), std::string::npos) << screen;
  }
}

// Runs the binary to its end with standard input from /dev/null; its
// standard output and error land in out.txt and err.txt of the node.
int RunToEnd(const Node& node, const std::vector<std::string>& options) {
  ChildStart start;
  start.Dir = node.Path;
  start.Argv = {QX_BINARY};
  start.Argv.insert(start.Argv.end(), options.begin(), options.end());
  start.OutFile = "out.txt";
  start.ErrFile = "err.txt";
  pid_t pid = StartChild(start);
  int status = 0;
  for (int i = 0; i < 6000; ++i) {
    if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    usleep(10000);
  }
  kill(pid, SIGKILL);
  waitpid(pid, &status, 0);
  return -1;
}

struct StopCase {
  const char* Name;
  std::vector<std::string> Options;
  const char* KeysFile;  // written as keys.txt when not null
  int ExitCode;
  const char* OutHas;
  const char* ErrHas;  // the one line on standard error; empty: nothing there
};

TEST(MachineBinary, OptionsThatEndTheRunBeforeTheDoor) {
  const StopCase cases[] = {
      {"help", {"--help", "/L"}, nullptr, 0, "Usage: quorixtg [MACHINE OPTIONS]", ""},
      {"version", {"--version"}, nullptr, 0, "quorixtg 1.0\n", ""},
      {"unknown option",
       {"--colour=x", "/L"},
       nullptr,
       125,
       "",
       "quorixtg: unknown option --colour=x; see --help\n"},
      {"console tty without a terminal",
       {"--console=tty", "/L"},
       nullptr,
       125,
       "",
       "--console=tty needs standard input and output to be a terminal\n"},
      {"drive that is not there",
       {"--console=none", "--drive=E:./nowhere", "/L"},
       nullptr,
       125,
       "",
       "quorixtg: --drive=E:./nowhere: no such directory\n"},
      {"keys file missing",
       {"--console=none", "--keys=none.txt", "/L"},
       nullptr,
       125,
       "",
       "quorixtg: none.txt: cannot open the script\n"},
      {"keys file with a fault",
       {"--console=none", "--keys=keys.txt", "/L"},
       "send x\nhangup\n",
       125,
       "",
       "quorixtg: keys.txt:2: hangup is for a scripted caller only\n"},
  };
  for (const StopCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Node node;
    if (c.KeysFile) std::ofstream(node.Path + "/keys.txt") << c.KeysFile;
    EXPECT_EQ(RunToEnd(node, c.Options), c.ExitCode);
    std::string out = Slurp(node.Path + "/out.txt");
    std::string err = Slurp(node.Path + "/err.txt");
    EXPECT_NE(out.find(c.OutHas), std::string::npos) << out;
    if (*c.ErrHas) {
      EXPECT_NE(err.find(c.ErrHas), std::string::npos) << err;
      EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    } else {
      EXPECT_EQ(err, "");
    }
    // The door never started: it wrote none of its files.
    EXPECT_FALSE(Exists(node.Path + "/QUORIXTG.TOP"));
  }
}

TEST(MachineBinary, DoorParametersAfterTheOptionsReachTheDoor) {
  // "/L" after a lone "--" is still the door's local switch; a "--seed" after
  // it is the door's and ignored by the machine.
  Node node;
  std::ofstream(node.Path + "/keys.txt") << "expect [y/n]\nsend n\nexpect Enter Answer\nsend q\n";
  EXPECT_EQ(RunToEnd(node, {"--console=none", "--clock=virtual@10:00:00", "--keys=keys.txt",
                            "--screen=screen.txt", "--", "--seed=x", "/L"}),
            0);
  EXPECT_NE(Slurp(node.Path + "/screen.txt").find("Thank you for playing"), std::string::npos);
}

}  // namespace
