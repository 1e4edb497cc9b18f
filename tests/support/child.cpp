#include "tests/support/child.h"

#include <fcntl.h>
#include <unistd.h>

namespace {

// Makes the child's descriptor target fd, or the file (in the child's directory).
void Wire(int target, int fd, const std::string& file) {
  if (!file.empty()) fd = open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd == KeepFd) return;
  if (fd == NullFd) fd = open("/dev/null", target == STDIN_FILENO ? O_RDONLY : O_WRONLY);
  if (fd != target) dup2(fd, target);
}

}  // namespace

pid_t StartChild(const ChildStart& start) {
  pid_t pid = fork();
  if (pid != 0) return pid;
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
