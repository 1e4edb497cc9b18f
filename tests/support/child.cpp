#include "tests/support/child.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <mutex>
#include <thread>

namespace {

// Every child started is held until the test that started it ends; one
// still running then (the test failed before it waited) is ended and
// reaped, so that nothing a test started outlives it, such as a helper
// that would go on listening on its port.
std::mutex HeldLock;
std::vector<pid_t> Held;

void EndChild(pid_t pid) {
  int status = 0;
  // Reaped now or already (by the test's own wait): nothing runs on.
  if (waitpid(pid, &status, WNOHANG) != 0) return;
  kill(pid, SIGTERM);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

struct HeldChildrenEnd : testing::EmptyTestEventListener {
  void OnTestEnd(const testing::TestInfo&) override {
    std::vector<pid_t> pids;
    {
      std::lock_guard<std::mutex> lock(HeldLock);
      pids.swap(Held);
    }
    for (pid_t pid : pids) EndChild(pid);
  }
};

const bool HeldChildrenEndInstalled = [] {
  testing::UnitTest::GetInstance()->listeners().Append(new HeldChildrenEnd);
  return true;
}();

// Makes the child's descriptor target fd, or the file (in the child's directory).
void Wire(int target, int fd, const std::string& file) {
  if (!file.empty()) fd = open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd == KeepFd) return;
  if (fd == NullFd) fd = open("/dev/null", target == STDIN_FILENO ? O_RDONLY : O_WRONLY);
  if (fd != target) dup2(fd, target);
}

}  // namespace

void HoldChild(pid_t pid) {
  if (pid <= 0) return;
  std::lock_guard<std::mutex> lock(HeldLock);
  Held.push_back(pid);
}

pid_t StartChild(const ChildStart& start) {
  const pid_t parent = getpid();
  pid_t pid = fork();
  if (pid != 0) {
    HoldChild(pid);
    return pid;
  }
  // A test program that dies (a crash, a bound's kill) takes its children
  // with it.
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (getppid() != parent) _exit(125);
  if (start.NewSession) setsid();
  if (chdir(start.Dir.c_str()) != 0) _exit(126);
  Wire(STDIN_FILENO, start.In, "");
  Wire(STDOUT_FILENO, start.Out, start.OutFile);
  Wire(STDERR_FILENO, start.Err, start.ErrFile);
  for (int fd : start.Inherit) fcntl(fd, F_SETFD, 0);
  if (start.InChild) start.InChild();
  std::vector<std::string> words = start.Argv;
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  if (words[0].find('/') != std::string::npos) {
    execv(argv[0], argv.data());
  } else {
    execvp(argv[0], argv.data());
  }
  _exit(127);
}
