// The real binary ended by signals: the documented code, and the machine's
// last steps (the screen file) done after the exit chain.
#include <gtest/gtest.h>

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

namespace {

bool Exists(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0;
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

struct Node {
  std::string Path;
  Node() {
    char dir[] = "/tmp/qx_signal_XXXXXX";
    Path = mkdtemp(dir) ? dir : "";
    std::string dat = std::string(QX_BINARY_DIR) + "/QUORIXTG.DAT";
    std::ifstream in(dat, std::ios::binary);
    std::ofstream out(Path + "/QUORIXTG.DAT", std::ios::binary);
    out << in.rdbuf();
    // The first step runs at the door's first pump: the file says it is up.
    std::ofstream(Path + "/keys.txt") << "screen up.txt\n";
  }
  ~Node() { std::system(("rm -rf '" + Path + "'").c_str()); }
};

// Starts the door on the real clock (so that it waits for its caller while
// the test signals it), waits until it is running, sends the signals, and
// returns its exit code (128 + n when signal n killed it outright).
int RunAndSignal(const Node& node, const std::vector<std::string>& extra,
                 const std::vector<int>& signals) {
  int input[2];
  if (pipe(input) != 0) return -1;
  pid_t pid = fork();
  if (pid == 0) {
    if (chdir(node.Path.c_str()) != 0) _exit(90);
    dup2(input[0], STDIN_FILENO);
    int out = open("out.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(out, STDOUT_FILENO);
    close(input[1]);
    std::vector<std::string> args = {QX_BINARY, "--console=none", "--keys=keys.txt",
                                     "--screen=screen.txt"};
    args.insert(args.end(), extra.begin(), extra.end());
    args.push_back("/L");
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(QX_BINARY, argv.data());
    _exit(91);
  }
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
    // The screen file is the machine's last step, after the chain.
    ASSERT_TRUE(Exists(node.Path + "/screen.txt"));
    EXPECT_NE(ReadAll(node.Path + "/screen.txt").find("QUORIX TRIVIA"), std::string::npos);
  }
}

}  // namespace
