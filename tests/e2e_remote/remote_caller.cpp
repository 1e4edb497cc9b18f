#include "tests/e2e_remote/remote_caller.h"

#include "tests/support/child.h"
#include "tests/support/read_until.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include "tests/support/files.h"

namespace {

using Clock = std::chrono::steady_clock;

}  // namespace

int FreeTcpPort() {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof a;
  int port = -1;
  if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
      getsockname(fd, reinterpret_cast<sockaddr*>(&a), &length) == 0)
    port = ntohs(a.sin_port);
  close(fd);
  return port;
}

bool WaitListening(int port, const std::function<bool()>& ended, int boundSeconds) {
  char local[32];
  std::snprintf(local, sizeof local, "0100007F:%04X", port);
  auto deadline = Clock::now() + std::chrono::seconds(boundSeconds);
  while (Clock::now() < deadline) {
    std::istringstream table(Slurp("/proc/net/tcp"));
    std::string line;
    while (std::getline(table, line)) {
      std::istringstream fields(line);
      std::string slot, address, remote, state;
      fields >> slot >> address >> remote >> state;
      if (address == local && state == "0A") return true;
    }
    if (ended()) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

std::string NotListening(int port, int exitCode, const NodeDir& node) {
  return "nothing listens on 127.0.0.1:" + std::to_string(port) + "; the door " +
         (exitCode < 0 ? std::string("still runs")
                       : "ended with " + std::to_string(exitCode) + " before any caller came") +
         ": a listen line must wait for its one caller before the door starts\n" +
         node.Read(".stderr");
}

TcpCaller::TcpCaller(int port) {
  Fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(Fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) Close();
}

TcpCaller::~TcpCaller() {
  Close();
}

bool TcpCaller::ReadUntil(const std::string& text, int boundSeconds, size_t from) {
  if (Ended) return false;
  return ::ReadUntil(Fd, Seen, text, from, boundSeconds, &Ended);
}

bool TcpCaller::ReadToEnd(int boundSeconds) {
  ReadUntil(std::string(1, '\0') + "\xff\xff never sent", boundSeconds, Seen.size());
  return Ended;
}

void TcpCaller::Send(const std::string& bytes) const {
  if (Fd >= 0 && write(Fd, bytes.data(), bytes.size()) < 0) return;
}

bool TcpCaller::Type(const std::string& keys, const std::string& next, int boundSeconds) {
  size_t from = Seen.size();
  for (int i = 0; i < boundSeconds; ++i) {
    Send(keys);
    if (ReadUntil(next, 1, from)) return true;
    if (Ended) return false;
  }
  return false;
}

void TcpCaller::Close() {
  if (Fd >= 0) close(Fd);
  Fd = -1;
}

const char* AttachName(Attach how) {
  return how == Attach::Listen ? "Listen" : "Socket";
}

std::vector<std::string> RemoteDoorArgv(Attach how, int port, const std::string& flags,
                                        const std::vector<std::string>& options) {
  std::vector<std::string> argv;
  if (how == Attach::Socket) argv = {QX_ACCEPTOR, std::to_string(port)};
  argv.push_back(QX_BINARY);
  argv.insert(argv.end(), options.begin(), options.end());
  argv.push_back(how == Attach::Listen ? "--com1=listen:127.0.0.1:" + std::to_string(port) + flags
                                       : "--com1=socket:@FD@" + flags);
  return argv;
}

std::vector<std::string> DoorArgv(const std::vector<std::string>& args) {
  std::vector<std::string> argv = {QX_BINARY};
  argv.insert(argv.end(), args.begin(), args.end());
  return argv;
}

pid_t StartProgram(const NodeDir& node, const std::vector<std::string>& argvIn, int inFd, int outFd,
                   bool newSession) {
  ChildStart start;
  start.Dir = node.Path;
  start.Argv = argvIn;
  start.In = inFd >= 0 ? inFd : NullFd;
  start.Out = outFd >= 0 ? outFd : NullFd;
  start.ErrFile = ".stderr";
  start.NewSession = newSession;
  return StartChild(start);
}

int WaitDoor(pid_t pid, int boundSeconds) {
  auto deadline = Clock::now() + std::chrono::seconds(boundSeconds);
  int status = 0;
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (Clock::now() > deadline) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

bool ProcessRunning(pid_t pid) {
  std::string stat = Slurp("/proc/" + std::to_string(pid) + "/stat");
  size_t close = stat.rfind(')');
  if (close == std::string::npos || close + 2 >= stat.size()) return false;
  char state = stat[close + 2];
  return state != 'Z' && state != 'X';
}

std::string CaptureWithColours(const Tmux& term) {
  return RunShell(term.Command("capture-pane -e -p -t " + term.Name) + " 2>/dev/null");
}

std::string ShellCommand(const std::vector<std::string>& argv) {
  std::string command = "sh -c 'echo $$ > door.pid && exec";
  for (const std::string& a : argv) command += " " + a;
  return command + "'";
}

pid_t ReadDoorPid(const NodeDir& node, int boundSeconds) {
  auto deadline = Clock::now() + std::chrono::seconds(boundSeconds);
  while (Clock::now() < deadline) {
    std::string text = node.Read("door.pid");
    if (!text.empty() && text.back() == '\n') return static_cast<pid_t>(std::stol(text));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return -1;
}

int ReadNumberFile(const NodeDir& node, const std::string& name, int boundSeconds) {
  auto deadline = Clock::now() + std::chrono::seconds(boundSeconds);
  while (Clock::now() < deadline) {
    std::string text = node.Read(name);
    if (!text.empty() && text.back() == '\n') return std::atoi(text.c_str());
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return -1;
}
