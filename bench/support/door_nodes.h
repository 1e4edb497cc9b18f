#pragma once
// Door nodes for the figures: a node directory, the door started in it as
// a sysop runs it (local headless, remote headless, remote with the sysop's
// terminal on a pty), the small C reference started the same way, and what
// the kernel counts of a process (CPU, wakes, memory).
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/support/tcp_pair.h"

namespace nodes {

using Clock = std::chrono::steady_clock;

inline double Ms(Clock::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

inline std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Every node directory made, removed at the end.
inline std::vector<std::string> NodeDirs;

inline std::string MakeNode(bool remote) {
  char pattern[] = "/tmp/qx-bench-XXXXXX";
  std::string dir = mkdtemp(pattern);
  NodeDirs.push_back(dir);
  std::ofstream(dir + "/QUORIXTG.DAT", std::ios::binary)
      << Slurp(std::string(QX_BINARY_DIR) + "/QUORIXTG.DAT");
  if (remote) {
    const char* lines[20] = {"0",     "Bench Caller", "", "", "38400", "1", "", "", "",
                             "FALSE", "10",           "", "", "60",    "",  "", "", "",
                             "FALSE", "38400"};
    std::ofstream out(dir + "/MVDOORS.DAT", std::ios::binary);
    for (const char* l : lines) out << l << "\r\n";
  }
  return dir;
}

// A connected TCP pair over loopback: {caller's end, door's end}.
inline std::pair<int, int> CallerAndDoor() {
  int fds[2] = {-1, -1};
  TcpPair(fds);
  return {fds[1], fds[0]};
}

// A pty as a sysop's terminal of 80 by 25, read and thrown away as fast as
// it is written, as a terminal emulator does.
struct SysopTerminal {
  SysopTerminal() {
    winsize size{};
    size.ws_row = 25;
    size.ws_col = 80;
    if (openpty(&Master, &Slave, nullptr, nullptr, &size) != 0) Master = Slave = -1;
    if (Master >= 0) Reader = std::thread([this] { Drain(); });
  }
  ~SysopTerminal() {
    if (Slave >= 0) close(Slave);
    Stop = true;
    if (Reader.joinable()) Reader.join();
    if (Master >= 0) close(Master);
  }
  void Drain() {
    char buffer[8192];
    while (!Stop) {
      pollfd p{Master, POLLIN, 0};
      if (poll(&p, 1, 100) <= 0) continue;
      if (read(Master, buffer, sizeof buffer) <= 0 && errno != EINTR && errno != EAGAIN)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  int Master = -1;
  int Slave = -1;
  std::atomic<bool> Stop{false};
  std::thread Reader;
};

// Starts program in dir with the caller's socket as descriptor 3 (when
// given) and the sysop's terminal as standard input and output (when given;
// else /dev/null), and descriptor 4 as the terminal as well for the
// reference, which paints no screen of its own.
inline pid_t SpawnProgram(const std::string& dir, const char* program,
                          const std::vector<std::string>& args, int callerFd, int ttyFd,
                          bool ttyAsFour = false) {
  pid_t pid = fork();
  if (pid == 0) {
    if (chdir(dir.c_str()) != 0) _exit(126);
    // Out of the way of the numbers they go to first.
    int null = fcntl(open("/dev/null", O_RDWR), F_DUPFD, 100);
    int caller = callerFd >= 0 ? fcntl(callerFd, F_DUPFD, 100) : -1;
    int tty = ttyFd >= 0 ? fcntl(ttyFd, F_DUPFD, 100) : -1;
    int console = tty >= 0 ? tty : null;
    dup2(console, 0);
    dup2(console, 1);
    dup2(null, 2);
    if (caller >= 0) dup2(caller, 3);
    if (ttyAsFour && tty >= 0) dup2(tty, 4);
    for (int fd = ttyAsFour && tty >= 0 ? 5 : 4; fd < 1024; ++fd) close(fd);
    if (ttyFd >= 0) {
      setsid();
      ioctl(0, TIOCSCTTY, 0);
      setenv("TERM", "xterm", 1);
    }
    std::vector<std::string> all = {program};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(program, argv.data());
    _exit(127);
  }
  return pid;
}

// The three ways a sysop runs a node.
enum class Setup { LocalHeadless, RemoteHeadless, RemoteTerminal };

inline const char* SetupName(Setup s) {
  switch (s) {
    case Setup::LocalHeadless:
      return "local headless";
    case Setup::RemoteHeadless:
      return "remote headless";
    case Setup::RemoteTerminal:
      return "remote + sysop tty";
  }
  return "";
}

// Reads until the text has arrived (or the bound passes); returns what came.
inline std::string ReadUntil(int fd, const std::string& text, int boundMs = 20000) {
  std::string got;
  auto deadline = Clock::now() + std::chrono::milliseconds(boundMs);
  while (got.find(text) == std::string::npos && Clock::now() < deadline) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 50) <= 0) continue;
    char buf[4096];
    long n = read(fd, buf, sizeof buf);
    if (n <= 0) break;
    got.append(buf, n);
  }
  return got;
}

// Reads until the text has arrived; the time the read that completed it
// returned, left as it was when the text was there already.
inline bool TimeOf(int fd, std::string& got, const std::string& text, Clock::time_point& when) {
  auto deadline = Clock::now() + std::chrono::seconds(20);
  while (got.find(text) == std::string::npos) {
    if (Clock::now() >= deadline) return false;
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 50) <= 0) continue;
    char buf[8192];
    long n = read(fd, buf, sizeof buf);
    if (n <= 0) return false;
    got.append(buf, n);
    when = Clock::now();
  }
  return true;
}

// One node: the door or the reference, with its caller and its terminal.
struct Node {
  pid_t Pid = -1;
  int Caller = -1;
  std::unique_ptr<SysopTerminal> Terminal;
  ~Node() { End(); }
  void End() {
    if (Pid > 0) {
      if (Caller >= 0) close(Caller);
      Caller = -1;
      kill(Pid, SIGTERM);
      int status;
      for (int i = 0; i < 400; ++i) {
        if (waitpid(Pid, &status, WNOHANG) == Pid) {
          Pid = -1;
          break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
      if (Pid > 0) {
        kill(Pid, SIGKILL);
        waitpid(Pid, &status, 0);
      }
    }
    Pid = -1;
    if (Caller >= 0) close(Caller);
    Caller = -1;
    Terminal.reset();
  }
};

// The door in dir as the setup runs it; a remote door's caller is connected.
inline void StartDoor(Node& node, const std::string& dir, Setup setup) {
  int ttyFd = -1;
  if (setup == Setup::RemoteTerminal) {
    node.Terminal = std::make_unique<SysopTerminal>();
    ttyFd = node.Terminal->Slave;
  }
  if (setup == Setup::LocalHeadless) {
    node.Pid = SpawnProgram(dir, QX_BINARY, {"--console=none", "--keys=keys.txt", "/L"}, -1, -1);
    return;
  }
  auto [caller, doorEnd] = CallerAndDoor();
  node.Caller = caller;
  std::string console = setup == Setup::RemoteTerminal ? "--console=tty" : "--console=none";
  node.Pid = SpawnProgram(dir, QX_BINARY, {console, "--com1=socket:3"}, doorEnd, ttyFd);
  close(doorEnd);
}

// The door with its caller at the first question (the colour question
// answered no); false when it never got there.
inline bool StartRemoteGame(Node& node, const std::string& dir, Setup setup) {
  StartDoor(node, dir, setup);
  if (ReadUntil(node.Caller, "[y/n]").find("[y/n]") == std::string::npos) return false;
  if (write(node.Caller, "n", 1) != 1) return false;
  return ReadUntil(node.Caller, "]? ").find("]? ") != std::string::npos;
}

// What the reference in dir answers with: the door's reply and screen.
inline void WriteReferenceAnswers(const std::string& dir, const std::string& reply,
                                  const std::string& screen) {
  std::ofstream(dir + "/reply.bin", std::ios::binary) << reply;
  std::ofstream(dir + "/screen.bin", std::ios::binary) << screen;
}

// The reference in dir (its answers written), its caller connected.
inline void StartReference(Node& node, const std::string& dir, Setup setup) {
  int ttyFd = -1;
  if (setup == Setup::RemoteTerminal) {
    node.Terminal = std::make_unique<SysopTerminal>();
    ttyFd = node.Terminal->Slave;
  }
  auto [caller, end] = CallerAndDoor();
  node.Caller = caller;
  node.Pid = SpawnProgram(dir, QX_REFERENCE_DOOR, {"reply.bin", "screen.bin"}, end, ttyFd, true);
  close(end);
}

// Nanoseconds of CPU the process has used and how many times it has run
// on a CPU (the scheduler's own counts).
inline std::pair<long long, long long> CpuAndRuns(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/schedstat");
  long long ns = 0, waited = 0, runs = 0;
  in >> ns >> waited >> runs;
  return {ns, runs};
}

// A field of /proc/PID/status or smaps_rollup in kB ("VmHWM:", "Pss:").
inline long ProcKb(pid_t pid, const char* file, const std::string& field) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/" + file);
  std::string key;
  while (in >> key) {
    long value;
    if (key == field && in >> value) return value;
  }
  return -1;
}

inline double Percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  size_t i = std::min(v.size() - 1, static_cast<size_t>(p * (v.size() - 1) + 0.5));
  return v[i];
}

}  // namespace nodes
