// The door on a tty line: a pty whose far side takes bytes at the line's
// rate, as a modem's wire would, and a caller on it who answers questions.
// At 2400 baud: how often the door wakes for each byte it sends (the
// scheduler's count of its runs, key to the screen's end), and its CPU per
// byte next to the same door sending the same screens over a TCP line over
// as long (the door waits for the next key meanwhile, as it does on the
// tty line; the TCP screen alone is shown beside it). At 38400 baud: how
// much of the line's rate the door keeps, first to last byte of each
// screen, where time the wire stands idle for want of a byte is lost.
#include <filesystem>
#include <mutex>

#include "bench/support/door_nodes.h"
#include "bench/support/table_row.h"

namespace {

using namespace nodes;

// Question screens answered in each run.
constexpr int SlowKeys = 8;
constexpr int FastKeys = 24;
constexpr double WakesGoal = 0.25;
constexpr double CpuGoal = 2.0;
constexpr double ShareGoal = 0.99;

std::string Fmt(const char* f, double a) {
  char b[160];
  std::snprintf(b, sizeof b, f, a);
  return b;
}

// The far side of the pty: takes bytes at the line's rate (ten bits a
// character), never faster. Time the wire stands idle because nothing has
// been written is lost, as on a real wire; a reader put off by the machine
// catches up by at most 50 ms' worth of bytes, which the wire would have
// carried meanwhile.
struct Wire {
  Wire(int master, int baud) : Master(master), BytesPerSecond(baud / 10.0) {
    Thread = std::thread([this] { Run(); });
  }
  ~Wire() {
    Stop = true;
    Thread.join();
  }
  void Run() {
    double credit = 1;
    auto last = Clock::now();
    while (!Stop) {
      auto now = Clock::now();
      credit =
          std::min(std::max(2.0, BytesPerSecond / 20),
                   credit + std::chrono::duration<double>(now - last).count() * BytesPerSecond);
      last = now;
      if (credit < 1) {
        std::this_thread::sleep_for(std::chrono::microseconds(100));
        continue;
      }
      char buffer[512];
      size_t want = std::min(sizeof buffer, static_cast<size_t>(credit));
      long n = read(Master, buffer, want);
      if (n > 0) {
        credit -= static_cast<double>(n);
        std::lock_guard<std::mutex> hold(Lock);
        Heard.append(buffer, static_cast<size_t>(n));
        for (long i = 0; i < n; ++i) When.push_back(now);
        continue;
      }
      // Nothing written yet: the wire is idle until a byte comes.
      pollfd p{Master, POLLIN, 0};
      poll(&p, 1, 5);
      last = Clock::now();
      credit = 1;
    }
  }
  // Waits until text has been heard after offset; its end, or npos.
  size_t WaitFor(const std::string& text, size_t offset, int boundMs = 60000) {
    auto deadline = Clock::now() + std::chrono::milliseconds(boundMs);
    while (Clock::now() < deadline) {
      {
        std::lock_guard<std::mutex> hold(Lock);
        size_t at = Heard.find(text, offset);
        if (at != std::string::npos) return at + text.size();
      }
      std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    return std::string::npos;
  }
  size_t Size() {
    std::lock_guard<std::mutex> hold(Lock);
    return Heard.size();
  }
  // Seconds from the byte at first to the byte at last - 1.
  double Span(size_t first, size_t last) {
    std::lock_guard<std::mutex> hold(Lock);
    return std::chrono::duration<double>(When[last - 1] - When[first]).count();
  }

  int Master;
  double BytesPerSecond;
  std::atomic<bool> Stop{false};
  std::mutex Lock;
  std::string Heard;
  std::vector<Clock::time_point> When;
  std::thread Thread;
};

// A node whose door information file gives the caller's rate.
std::string MakeNodeAt(int baud) {
  std::string dir = MakeNode(true);
  std::string rate = std::to_string(baud);
  const char* lines[20] = {"0",     "Bench Caller", "", "", rate.c_str(), "1", "", "", "",
                           "FALSE", "10",           "", "", "60",         "",  "", "", "",
                           "FALSE", rate.c_str()};
  std::ofstream out(dir + "/MVDOORS.DAT", std::ios::binary);
  for (const char* l : lines) out << l << "\r\n";
  return dir;
}

// What the door used while it answered keys and sent the next screens.
struct Sent {
  bool Ok = false;
  long long Bytes = 0;
  long long CpuNs = 0;
  long long Wakes = 0;
  double WireSeconds = 0;          // first to last byte of each screen, summed
  long long WireBytes = 0;         // the bytes of those spans, less one a screen
  std::vector<double> KeySeconds;  // key to the end of each screen at the far side
  long long SameTimeCpuNs = 0;     // over as long as the tty line took for each
};

std::vector<std::string> DoorArgs(const std::string& line) {
  return {"--console=none", "--seed=7", "--com1=" + line};
}

// The door on a pty at baud: the game's first screens, then keys answered
// one after another, each sent once its screen is whole.
Sent OverTty(int baud, int keys) {
  Sent sent;
  int master = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
  if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return sent;
  std::string slave = ptsname(master);
  // Held open here, so that the pty stands before the door opens it.
  int held = open(slave.c_str(), O_RDWR | O_NOCTTY);
  std::string dir = MakeNodeAt(baud);
  pid_t pid = SpawnProgram(dir, QX_BINARY, DoorArgs("tty:" + slave), -1, -1);
  {
    Wire wire(master, baud);
    size_t at = wire.WaitFor("[y/n]", 0, 120000);
    if (at != std::string::npos && write(master, "n", 1) == 1) at = wire.WaitFor("]? ", at);
    sent.Ok = at != std::string::npos;
    for (int i = 0; i < keys && sent.Ok; ++i) {
      auto [cpu0, runs0] = CpuAndRuns(pid);
      char key = static_cast<char>('1' + i % 4);
      size_t start = wire.Size();
      auto t0 = Clock::now();
      if (write(master, &key, 1) != 1) sent.Ok = false;
      at = wire.WaitFor("]? ", start);
      sent.KeySeconds.push_back(std::chrono::duration<double>(Clock::now() - t0).count());
      if (at == std::string::npos) {
        sent.Ok = false;
        break;
      }
      auto [cpu1, runs1] = CpuAndRuns(pid);
      sent.CpuNs += cpu1 - cpu0;
      sent.Wakes += runs1 - runs0;
      sent.Bytes += static_cast<long long>(at - start);
      sent.WireSeconds += wire.Span(start, at);
      sent.WireBytes += static_cast<long long>(at - start) - 1;
    }
    kill(pid, SIGTERM);
    wire.Stop = true;
  }
  int status = 0;
  waitpid(pid, &status, 0);
  close(held);
  close(master);
  return sent;
}

// The same door and keys on a TCP line, which takes bytes as fast as the
// door sends them; its CPU also over as long as each screen took on the
// tty line (the door waiting for the next key meanwhile, as it did there).
Sent OverTcp(int baud, int keys, const std::vector<double>& ttySeconds) {
  Sent sent;
  auto [caller, doorEnd] = CallerAndDoor();
  std::string dir = MakeNodeAt(baud);
  pid_t pid = SpawnProgram(dir, QX_BINARY, DoorArgs("socket:3,raw"), doorEnd, -1);
  close(doorEnd);
  std::string got;
  Clock::time_point when;
  sent.Ok = TimeOf(caller, got, "[y/n]", when) && write(caller, "n", 1) == 1 &&
            TimeOf(caller, got, "]? ", when);
  for (int i = 0; i < keys && sent.Ok; ++i) {
    got.clear();
    auto [cpu0, runs0] = CpuAndRuns(pid);
    char key = static_cast<char>('1' + i % 4);
    auto t0 = Clock::now();
    sent.Ok = write(caller, &key, 1) == 1 && TimeOf(caller, got, "]? ", when);
    auto [cpu1, runs1] = CpuAndRuns(pid);
    sent.CpuNs += cpu1 - cpu0;
    sent.Wakes += runs1 - runs0;
    sent.Bytes += static_cast<long long>(got.size());
    if (static_cast<size_t>(i) < ttySeconds.size())
      std::this_thread::sleep_until(t0 + std::chrono::duration<double>(ttySeconds[i]));
    sent.SameTimeCpuNs += CpuAndRuns(pid).first - cpu0;
  }
  close(caller);
  kill(pid, SIGTERM);
  int status = 0;
  waitpid(pid, &status, 0);
  return sent;
}

}  // namespace

int main() {
  signal(SIGPIPE, SIG_IGN);
  {
    const int baud = 2400;
    std::string setup = "tty:pty at " + std::to_string(baud) + " baud";
    Sent tty = OverTty(baud, SlowKeys);
    Sent tcp = OverTcp(baud, SlowKeys, tty.KeySeconds);
    if (!tty.Ok || !tcp.Ok || tty.Bytes == 0 || tcp.Bytes == 0) {
      Row(setup, "the game on the tty or TCP line did not run", "", "", "", "", "MISSED");
    } else {
      double wakes = static_cast<double>(tty.Wakes) / static_cast<double>(tty.Bytes);
      double tcpWakes = static_cast<double>(tcp.Wakes) / static_cast<double>(tcp.Bytes);
      Row(setup,
          "wakes of the door per byte sent, " + std::to_string(SlowKeys) + " screens (" +
              std::to_string(tty.Bytes) + " B)",
          Fmt("%.3f", wakes), Fmt("TCP line: %.3f", tcpWakes), "", Fmt("<= %.2f", WakesGoal),
          wakes <= WakesGoal ? "met" : "MISSED");
      double cpu = static_cast<double>(tty.CpuNs) / 1000.0 / static_cast<double>(tty.Bytes);
      double tcpCpu = static_cast<double>(tcp.CpuNs) / 1000.0 / static_cast<double>(tcp.Bytes);
      double tcpSameTime =
          static_cast<double>(tcp.SameTimeCpuNs) / 1000.0 / static_cast<double>(tcp.Bytes);
      Row(setup,
          "CPU of the door per byte sent, key to the screen's end; TCP line: the same screens, "
          "over the same time (and alone)",
          Fmt("%.2f us", cpu), Fmt("%.2f us", tcpSameTime) + Fmt(" (%.2f us)", tcpCpu),
          Fmt("%.2fx", cpu / tcpSameTime), Fmt("<= %.0fx TCP", CpuGoal),
          cpu <= CpuGoal * tcpSameTime ? "met" : "MISSED");
    }
  }
  {
    const int baud = 38400;
    std::string setup = "tty:pty at " + std::to_string(baud) + " baud";
    Sent tty = OverTty(baud, FastKeys);
    if (!tty.Ok || tty.WireSeconds <= 0) {
      Row(setup, "the game on the tty line did not run", "", "", "", "", "MISSED");
    } else {
      double share = static_cast<double>(tty.WireBytes) / (baud / 10.0) / tty.WireSeconds;
      Row(setup,
          "share of the line's rate, first to last byte of each screen, " +
              std::to_string(FastKeys) + " screens (" + std::to_string(tty.Bytes) + " B)",
          Fmt("%.1f %%", 100 * share), "", "", Fmt(">= %.0f %%", 100 * ShareGoal),
          share >= ShareGoal ? "met" : "MISSED");
    }
  }
  for (const std::string& dir : NodeDirs) std::filesystem::remove_all(dir);
  return 0;
}
