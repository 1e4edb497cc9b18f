#include "tests/support/node_dir.h"
#include "tests/support/child.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "tests/support/files.h"

NodeDir::NodeDir() {
  char pattern[] = "/tmp/qx-node-XXXXXX";
  Path = mkdtemp(pattern);
  Write("QUORIXTG.DAT", Slurp(std::string(QX_BINARY_DIR) + "/QUORIXTG.DAT"));
}

NodeDir::~NodeDir() {
  if (!std::getenv("QX_KEEP_NODES")) RunShell("rm -rf " + ShellQuote(Path));
}

void NodeDir::Write(const std::string& name, const std::string& bytes) const {
  std::ofstream(File(name), std::ios::binary | std::ios::trunc) << bytes;
}

std::string NodeDir::Read(const std::string& name) const {
  return Slurp(File(name));
}

bool NodeDir::Exists(const std::string& name) const {
  return access(File(name).c_str(), F_OK) == 0;
}

pid_t StartQuorix(const NodeDir& dir, const std::vector<std::string>& args,
                  const std::function<void()>& inChild) {
  ChildStart start;
  start.Dir = dir.Path;
  start.Argv = {QX_BINARY};
  start.Argv.insert(start.Argv.end(), args.begin(), args.end());
  start.OutFile = ".stdout";
  start.ErrFile = ".stderr";
  start.InChild = inChild;
  return StartChild(start);
}

int WaitChild(pid_t pid, int boundSeconds) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(boundSeconds);
  int status = 0;
  while (waitpid(pid, &status, WNOHANG) != pid) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

RunResult RunQuorix(const NodeDir& dir, const std::vector<std::string>& args, int boundSeconds) {
  RunResult result;
  result.ExitCode = WaitChild(StartQuorix(dir, args), boundSeconds);
  result.Out = Slurp(dir.File(".stdout"));
  result.Err = Slurp(dir.File(".stderr"));
  if (result.ExitCode == -1) result.Err += "\n[killed: still running after the bound]";
  return result;
}

std::string CrLf(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

std::string GameScript(char colourKey, int answers, char answerKey) {
  std::string s = "expect [y/n]\nsend " + std::string(1, colourKey) + "\n";
  for (int i = 0; i < answers; ++i)
    s += "expect Enter Answer\nsend " + std::string(1, answerKey) + "\n";
  return s + "expect Enter Answer\nsend q\n";
}

Tmux::Tmux(const std::string& command, const std::string& workDir, int columns, int rows) {
  static int counter = 0;
  Name = "qx" + std::to_string(getpid()) + "_" + std::to_string(++counter);
  // A server of its own: a server that others share exits when its last
  // session ends, and a session started just then is lost with it.
  socket_ = workDir + "/.tmux-" + Name;
  std::string wrapped = "cd " + ShellQuote(workDir) + " && " + command + "; echo $? > " +
                        ShellQuote(workDir + "/.tmux-exit-" + Name) + "; sleep 0.2";
  RunShell(Command("new-session -d -s " + Name + " -x " + std::to_string(columns) + " -y " +
                   std::to_string(rows) + " " + ShellQuote(wrapped)) +
           " 2>&1");
  exitFile_ = workDir + "/.tmux-exit-" + Name;
}

Tmux::~Tmux() {
  RunShell(Command("kill-server") + " 2>/dev/null");
  unlink(socket_.c_str());
}

std::string Tmux::Command(const std::string& what) const {
  return "tmux -S " + ShellQuote(socket_) + " -f /dev/null " + what;
}

std::string Tmux::Capture() const {
  return RunShell(Command("capture-pane -p -t " + Name) + " 2>/dev/null");
}

void Tmux::SendKeys(const std::vector<std::string>& keys) const {
  std::string cmd = Command("send-keys -t " + Name);
  for (const std::string& k : keys) cmd += " " + ShellQuote(k);
  RunShell(cmd + " 2>/dev/null");
}

bool Tmux::WaitFor(const std::string& text, int boundSeconds) const {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(boundSeconds);
  while (std::chrono::steady_clock::now() < deadline) {
    if (Capture().find(text) != std::string::npos) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

bool Tmux::Alive() const {
  return RunShell(Command("has-session -t " + Name) + " 2>/dev/null && echo yes").find("yes") == 0;
}

int Tmux::WaitExit(int boundSeconds) const {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(boundSeconds);
  while (std::chrono::steady_clock::now() < deadline) {
    std::string code = Slurp(exitFile_);
    if (!code.empty()) return std::atoi(code.c_str());
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return -1;
}

bool WaitForQuestion(const Tmux& term, int answered) {
  for (int tries = 0; tries < 600; ++tries) {
    std::string pane = term.Capture();
    size_t right = pane.rfind("RIGHT: "), wrong = pane.rfind("WRONG: ");
    if (right != std::string::npos && wrong != std::string::npos && wrong > right &&
        std::atoi(pane.c_str() + right + 7) + std::atoi(pane.c_str() + wrong + 7) == answered &&
        pane.find("Enter Answer", wrong) != std::string::npos)
      return true;
    usleep(50 * 1000);
  }
  return false;
}
