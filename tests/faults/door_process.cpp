#include "tests/faults/door_process.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "tests/support/door_file.h"

pid_t StartDoor(const NodeDir& dir, const DoorStart& start) {
  return StartQuorix(dir, start.Args, [&start] {
    if (start.CallerFd >= 0) fcntl(start.CallerFd, F_SETFD, 0);
    if (start.FileSizeLimit >= 0) {
      rlimit limit{static_cast<rlim_t>(start.FileSizeLimit),
                   static_cast<rlim_t>(start.FileSizeLimit)};
      setrlimit(RLIMIT_FSIZE, &limit);
    }
    if (start.Uid >= 0) {
      const std::string id = std::to_string(start.Uid);
      std::vector<std::string> words = {"setpriv", "--reuid=" + id, "--regid=" + id,
                                        "--clear-groups", QX_BINARY};
      words.insert(words.end(), start.Args.begin(), start.Args.end());
      std::vector<char*> argv;
      for (std::string& word : words) argv.push_back(word.data());
      argv.push_back(nullptr);
      execvp("setpriv", argv.data());
      _exit(127);
    }
  });
}

int WaitDoor(pid_t pid, int boundSeconds) {
  return WaitChild(pid, boundSeconds);
}

bool WaitForFile(const std::string& path, int boundSeconds) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(boundSeconds);
  while (access(path.c_str(), F_OK) != 0) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

std::string DoorFileFor(const std::string& name, int rate) {
  DoorFileFields fields;
  fields.Name = name;
  fields.Rate = fields.PortRate = std::to_string(rate);
  fields.Ansi = "FALSE";
  return RemoteDoorFile(fields);
}

TcpCaller::TcpCaller() {
  int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = 0;
  socklen_t len = sizeof addr;
  if (bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      listen(listener, 1) != 0 ||
      getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
    close(listener);
    return;
  }
  Caller = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (connect(Caller, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0)
    Door = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
  close(listener);
}

TcpCaller::~TcpCaller() {
  CloseDoorEnd();
  Close();
}

bool TcpCaller::ReadUntil(const std::string& text, int boundSeconds) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(boundSeconds);
  size_t at;
  while ((at = Seen.find(text)) == std::string::npos) {
    if (Caller < 0 || std::chrono::steady_clock::now() > deadline) return false;
    pollfd p{Caller, POLLIN, 0};
    if (poll(&p, 1, 20) <= 0) continue;
    char buf[4096];
    ssize_t n = read(Caller, buf, sizeof buf);
    if (n <= 0) return false;
    Seen.append(buf, static_cast<size_t>(n));
  }
  Seen.erase(0, at + text.size());
  return true;
}

void TcpCaller::Send(const std::string& bytes) const {
  if (Caller >= 0 && !bytes.empty()) (void)!write(Caller, bytes.data(), bytes.size());
}

void TcpCaller::CloseDoorEnd() {
  if (Door >= 0) close(Door);
  Door = -1;
}

void TcpCaller::Close() {
  if (Caller >= 0) close(Caller);
  Caller = -1;
}

void TcpCaller::Reset() {
  if (Caller < 0) return;
  linger l{1, 0};
  setsockopt(Caller, SOL_SOCKET, SO_LINGER, &l, sizeof l);
  Close();
}
