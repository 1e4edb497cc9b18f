// The local keyboard on a real terminal: a loop that polls the keyboard
// and the clock for a key that never comes (as the door's answer wait), and
// how soon a key typed into the terminal is seen. The terminal is a pty the
// local terminal reads; the references are a process sleeping in poll() on
// the same kind of pty, and a loop of 50 ms polls (the door's idle bound),
// measured over the same window as the door.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/support/door_nodes.h"
#include "platform/console/keyboard.h"
#include "platform/dos/system.h"
#include "platform/host/core/host_pump.h"
#include "platform/localterm/local_terminal.h"
#include "platform/pc/checkpoint.h"

namespace {

constexpr int Keys = 40;
constexpr int ReportFd = 3;

int64_t MonoNs() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

long long CpuNs(pid_t pid) {
  return nodes::CpuAndRuns(pid).first;
}

void Report(int64_t ns) {
  if (write(ReportFd, &ns, sizeof ns) != sizeof ns) _exit(3);
}

// The door's side: the local terminal on the pty, then the answer wait's
// loop of keyboard tests and time-of-day reads until a key, for every key.
[[noreturn]] void DoorLoop() {
  std::string error;
  if (!StartLocalTerminal(error)) {
    std::fprintf(stderr, "local terminal: %s\n", error.c_str());
    _exit(2);
  }
  SetHostPump(HostPump);
  Report(0);  // ready
  for (int i = 0; i < Keys; ++i) {
    while (!KeyPressed()) (void)DosGetTime();
    Report(MonoNs());
    (void)ReadKey();
  }
  StopLocalTerminal();
  _exit(0);
}

// The reference: a process asleep in poll() on its terminal.
[[noreturn]] void ReferenceLoop() {
  termios t;
  tcgetattr(0, &t);
  cfmakeraw(&t);
  tcsetattr(0, TCSANOW, &t);
  Report(0);
  for (int i = 0; i < Keys; ++i) {
    pollfd p{0, POLLIN, 0};
    poll(&p, 1, -1);
    Report(MonoNs());
    char c;
    if (read(0, &c, 1) != 1) _exit(3);
  }
  _exit(0);
}

[[noreturn]] void PollLoop() {
  Report(0);
  for (;;) poll(nullptr, 0, 50);
}

struct Child {
  pid_t Pid = -1;
  int Master = -1;
  int Reports = -1;
  std::atomic<bool> Draining{true};
  std::thread Drain;
};

// Starts a child on a fresh 80 x 25 pty as its controlling terminal.
bool StartChild(Child& child, void (*body)()) {
  int pipeFds[2];
  if (pipe(pipeFds) != 0) return false;
  winsize size{};
  size.ws_row = 25;
  size.ws_col = 80;
  child.Pid = forkpty(&child.Master, nullptr, nullptr, &size);
  if (child.Pid < 0) return false;
  if (child.Pid == 0) {
    close(pipeFds[0]);
    dup2(pipeFds[1], ReportFd);
    setenv("TERM", "xterm-256color", 1);
    body();
  }
  close(pipeFds[1]);
  child.Reports = pipeFds[0];
  // The terminal's output is read away so the child never blocks on it.
  child.Drain = std::thread([&child] {
    char buf[4096];
    while (child.Draining) {
      pollfd p{child.Master, POLLIN, 0};
      if (poll(&p, 1, 20) > 0 && read(child.Master, buf, sizeof buf) <= 0) return;
    }
  });
  int64_t ready;
  return read(child.Reports, &ready, sizeof ready) == sizeof ready;
}

void EndChild(Child& child) {
  kill(child.Pid, SIGTERM);
  waitpid(child.Pid, nullptr, 0);
  child.Draining = false;
  child.Drain.join();
  close(child.Master);
  close(child.Reports);
}

// Percent of a core each process used over the same window.
std::pair<double, double> IdlePercents(pid_t a, pid_t b, int seconds) {
  long long beforeA = CpuNs(a), beforeB = CpuNs(b);
  int64_t t0 = MonoNs();
  std::this_thread::sleep_for(std::chrono::seconds(seconds));
  double wall = static_cast<double>(MonoNs() - t0);
  return {100.0 * static_cast<double>(CpuNs(a) - beforeA) / wall,
          100.0 * static_cast<double>(CpuNs(b) - beforeB) / wall};
}

// Types the keys one by one, each after a quiet spell; milliseconds from
// the write into the pty to the child's report of the key.
std::vector<double> KeyLatencies(Child& child) {
  std::vector<double> ms;
  for (int i = 0; i < Keys; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    char key = static_cast<char>('a' + i % 26);
    int64_t t0 = MonoNs();
    if (write(child.Master, &key, 1) != 1) break;
    int64_t seen;
    if (read(child.Reports, &seen, sizeof seen) != sizeof seen) break;
    ms.push_back(static_cast<double>(seen - t0) / 1e6);
  }
  return ms;
}

using nodes::Percentile;

void Row(const std::string& figure, double value, double reference, const char* unit,
         const char* goalText, bool met) {
  // setup | figure | value | reference | ratio | goal | verdict, for bench/run's table.
  char ratio[32] = "";
  if (reference > 0) std::snprintf(ratio, sizeof ratio, "%.2fx", value / reference);
  std::printf("ROW\tlocal + sysop tty\t%s\t%.4f %s\t%.4f %s\t%s\t%s\t%s\n", figure.c_str(), value,
              unit, reference, unit, ratio, goalText, met ? "met" : "MISSED");
}

}  // namespace

int main() {
  signal(SIGPIPE, SIG_IGN);
  Child ref;
  if (!StartChild(ref, PollLoop)) return 1;
  Child door;
  if (!StartChild(door, DoorLoop)) {
    std::fprintf(stderr, "the local terminal did not start on a pty\n");
    return 1;
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  auto [idle, refIdle] = IdlePercents(door.Pid, ref.Pid, 20);
  EndChild(ref);
  std::vector<double> seen = KeyLatencies(door);
  EndChild(door);

  Child plain;
  if (!StartChild(plain, ReferenceLoop)) return 1;
  std::vector<double> plainSeen = KeyLatencies(plain);
  EndChild(plain);

  Row("keyboard and clock poll loop, CPU over 20 s (ref: 50 ms poll loop)", idle, refIdle, "%",
      "<= ref", idle <= refIdle);
  Row("key typed in the pty to seen, median (ref: poll() on a pty)", Percentile(seen, 0.5),
      Percentile(plainSeen, 0.5), "ms", "< 2 ms", !seen.empty() && Percentile(seen, 0.5) < 2);
  Row("key typed in the pty to seen, max of " + std::to_string(seen.size()), Percentile(seen, 1.0),
      Percentile(plainSeen, 1.0), "ms", "< 2 ms", !seen.empty() && Percentile(seen, 1.0) < 2);
  return 0;
}
