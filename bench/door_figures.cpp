// The door's figures, each next to a reference measured in the same run:
// start-up, key-to-verdict latency, a question screen's delivery, idle CPU
// (one node local and remote, 100 nodes), and memory per node. Every caller
// here is a real TCP connection handed to the door as an inherited socket.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Every node directory made, removed at the end.
std::vector<std::string> NodeDirs;

std::string MakeNode(bool remote) {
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
std::pair<int, int> TcpPair() {
  int listener = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  listen(listener, 1);
  socklen_t len = sizeof addr;
  getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len);
  int caller = socket(AF_INET, SOCK_STREAM, 0);
  connect(caller, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  int door = accept(listener, nullptr, nullptr);
  close(listener);
  int one = 1;
  setsockopt(caller, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  setsockopt(door, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  return {caller, door};
}

pid_t Spawn(const std::string& dir, int doorFd, const std::vector<std::string>& args) {
  pid_t pid = fork();
  if (pid == 0) {
    if (chdir(dir.c_str()) != 0) _exit(126);
    int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(null, 1);
    dup2(null, 2);
    if (doorFd >= 0) dup2(doorFd, 3);
    for (int fd = 4; fd < 1024; ++fd) close(fd);
    std::vector<std::string> all = {QX_BINARY};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(QX_BINARY, argv.data());
    _exit(127);
  }
  return pid;
}

pid_t SpawnRemote(const std::string& dir, int doorFd, std::vector<std::string> more = {}) {
  std::vector<std::string> args = {"--console=none", "--com1=socket:3"};
  args.insert(args.end(), more.begin(), more.end());
  return Spawn(dir, doorFd, args);
}

// Reads until the text has arrived (or the bound passes); returns what came.
std::string ReadUntil(int fd, const std::string& text, int boundMs = 20000) {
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

// Nanoseconds of CPU the process has used and how many times it has run
// on a CPU (the scheduler's own counts).
std::pair<long long, long long> CpuAndRuns(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/schedstat");
  long long ns = 0, waited = 0, runs = 0;
  in >> ns >> waited >> runs;
  return {ns, runs};
}

double Percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  size_t i = std::min(v.size() - 1, static_cast<size_t>(p * (v.size() - 1) + 0.5));
  return v[i];
}

// One line of bench/run's table: figure, value, reference, goal, verdict.
void Row(const std::string& figure, const std::string& value, const std::string& reference,
         const char* goal, const char* verdict) {
  std::printf("ROW\t%s\t%s\t%s\t%s\t%s\n", figure.c_str(), value.c_str(), reference.c_str(), goal,
              verdict);
  std::fflush(stdout);
}

const char* Verdict(bool met) {
  return met ? "met" : "MISSED";
}

std::string Fmt(const char* f, double a) {
  char b[64];
  std::snprintf(b, sizeof b, f, a);
  return b;
}

// The door in a remote node with its caller at the first question: the colour
// question answered no. {door's pid, caller's end}; the pid is -1 when the
// answer could not be sent.
std::pair<pid_t, int> StartRemoteGame(const std::string& dir) {
  auto [caller, doorEnd] = TcpPair();
  pid_t pid = SpawnRemote(dir, doorEnd);
  close(doorEnd);
  ReadUntil(caller, "[y/n]");
  if (write(caller, "n", 1) != 1) return {-1, caller};
  ReadUntil(caller, "]? ");
  return {pid, caller};
}

void EndDoor(pid_t pid, int callerFd, rusage* usage = nullptr) {
  if (callerFd >= 0) close(callerFd);
  int status;
  for (int i = 0; i < 400; ++i) {
    if (wait4(pid, &status, WNOHANG, usage) == pid) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  kill(pid, SIGKILL);
  wait4(pid, &status, 0, usage);
}

void StartToFirstByte() {
  std::vector<double> door, ref;
  std::string dir = MakeNode(true);
  for (int i = 0; i < 15; ++i) {
    auto [caller, doorEnd] = TcpPair();
    auto t0 = Clock::now();
    pid_t pid = SpawnRemote(dir, doorEnd);
    close(doorEnd);
    pollfd p{caller, POLLIN, 0};
    poll(&p, 1, 5000);
    door.push_back(Ms(Clock::now() - t0));
    kill(pid, SIGTERM);
    EndDoor(pid, caller);

    auto [c2, d2] = TcpPair();
    t0 = Clock::now();
    pid = fork();
    if (pid == 0) {
      dup2(d2, 1);
      execl("/bin/echo", "echo", "x", nullptr);
      _exit(127);
    }
    close(d2);
    pollfd q{c2, POLLIN, 0};
    poll(&q, 1, 5000);
    ref.push_back(Ms(Clock::now() - t0));
    EndDoor(pid, c2);
  }
  double median = Percentile(door, 0.5);
  Row("start to first byte at a TCP caller, median of 15", Fmt("%.2f ms", median),
      Fmt("fork+exec /bin/echo: %.2f ms", Percentile(ref, 0.5)), "< 20 ms", Verdict(median < 20));
}

// Reads until the text has arrived; the time it arrived, or none.
bool TimeOf(int fd, std::string& got, const std::string& text, Clock::time_point& when) {
  auto deadline = Clock::now() + std::chrono::seconds(20);
  while (got.find(text) == std::string::npos) {
    if (Clock::now() >= deadline) return false;
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 50) <= 0) continue;
    char buf[4096];
    long n = read(fd, buf, sizeof buf);
    if (n <= 0) return false;
    got.append(buf, n);
    when = Clock::now();
  }
  return true;
}

// Key to verdict and a question screen's delivery, from one remote game:
// the caller's key, the echo and verdict the door sends back, then the
// next question screen, all through the door's one-byte output ring.
void KeyToVerdictAndScreen() {
  std::string dir = MakeNode(true);
  auto [pid, caller] = StartRemoteGame(dir);
  if (pid < 0) return;
  std::vector<double> firstByte, verdict, screen, whole;
  std::string lastScreen;
  for (int i = 0; i < 100; ++i) {
    char key = static_cast<char>('1' + i % 4);
    auto t0 = Clock::now();
    if (write(caller, &key, 1) != 1) break;
    pollfd p{caller, POLLIN, 0};
    poll(&p, 1, 5000);
    auto firstAt = Clock::now();
    firstByte.push_back(Ms(firstAt - t0));
    std::string got;
    Clock::time_point verdictAt{}, promptAt{};
    // Both verdicts end in "!"; the next question screen follows them.
    if (!TimeOf(caller, got, "!", verdictAt)) break;
    verdict.push_back(Ms(verdictAt - t0));
    // A screen that came in the verdict's own read took no time of its own.
    promptAt = verdictAt;
    if (!TimeOf(caller, got, "]? ", promptAt)) break;
    screen.push_back(Ms(promptAt - firstAt));
    whole.push_back(Ms(promptAt - t0));
    lastScreen = got;
  }
  rusage usage{};
  EndDoor(pid, caller, &usage);

  // References: a plain echo round trip, and the same screen in one write.
  auto [a, b] = TcpPair();
  std::thread echo([fd = b] {
    char c;
    while (read(fd, &c, 1) == 1)
      if (write(fd, &c, 1) != 1) break;
  });
  std::vector<double> rtt;
  for (int i = 0; i < 200; ++i) {
    auto t0 = Clock::now();
    char c = 'x';
    if (write(a, &c, 1) != 1 || read(a, &c, 1) != 1) break;
    rtt.push_back(Ms(Clock::now() - t0));
  }
  shutdown(a, SHUT_RDWR);
  echo.join();
  close(a);
  close(b);
  auto [c, d] = TcpPair();
  std::vector<double> plain;
  for (int i = 0; i < 100; ++i) {
    auto t0 = Clock::now();
    if (write(d, lastScreen.data(), lastScreen.size()) < 0) break;
    size_t got = 0;
    char buf[8192];
    while (got < lastScreen.size()) {
      long n = read(c, buf, sizeof buf);
      if (n <= 0) break;
      got += n;
    }
    plain.push_back(Ms(Clock::now() - t0));
  }
  close(c);
  close(d);
  std::string n = " of " + std::to_string(verdict.size());
  Row("key to first byte back (the echo), median" + n, Fmt("%.3f ms", Percentile(firstByte, 0.5)),
      Fmt("echo rtt: %.3f ms", Percentile(rtt, 0.5)), "", "");
  Row("key to verdict, median" + n, Fmt("%.3f ms", Percentile(verdict, 0.5)),
      Fmt("echo rtt: %.3f ms", Percentile(rtt, 0.5)), "< 1 ms",
      Verdict(!verdict.empty() && Percentile(verdict, 0.5) < 1));
  Row("key to verdict, 99th percentile" + n, Fmt("%.3f ms", Percentile(verdict, 0.99)),
      Fmt("echo rtt: %.3f ms", Percentile(rtt, 0.99)), "", "");
  double screenMs = Percentile(screen, 0.5);
  Row("reply and next screen (" + std::to_string(lastScreen.size()) + " B), first to last byte",
      Fmt("%.3f ms", screenMs), Fmt("one write: %.3f ms", Percentile(plain, 0.5)), "< 2 ms",
      Verdict(!screen.empty() && screenMs < 2));
  Row("reply and next screen, 99th percentile", Fmt("%.3f ms", Percentile(screen, 0.99)),
      Fmt("one write: %.3f ms", Percentile(plain, 0.99)), "", "");
  Row("key to the last byte of the next screen, median", Fmt("%.3f ms", Percentile(whole, 0.5)),
      Fmt("one write: %.3f ms", Percentile(plain, 0.5)), "", "");
  Row("peak RSS of a node after a remote game", Fmt("%.2f MiB", usage.ru_maxrss / 1024.0), "",
      "< 4 MiB", Verdict(usage.ru_maxrss < 4096));
}

// The door's whole headless local run: start, banner, top-ten review, the
// ANSI question, one question, quit, banner, closing lines, exit.
void WholeRun() {
  std::string dir = MakeNode(false);
  std::ofstream(dir + "/keys.txt") << "expect [y/n]\nsend n\nexpect Enter Answer\nsend q\n";
  auto runs = [&](const std::vector<std::string>& args, long& rss, bool& ok) {
    std::vector<double> ms;
    ok = true;
    for (int i = 0; i < 15; ++i) {
      auto t0 = Clock::now();
      pid_t pid = Spawn(dir, -1, args);
      int status = 0;
      rusage usage{};
      wait4(pid, &status, 0, &usage);
      ms.push_back(Ms(Clock::now() - t0));
      rss = std::max(rss, usage.ru_maxrss);
      if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) ok = false;
    }
    std::string screen = Slurp(dir + "/screen.txt");
    if (screen.find("Thank you for playing") == std::string::npos) ok = false;
    return Percentile(ms, 0.5);
  };
  long rssReal = 0, rssVirtual = 0, rssEmpty = 0;
  bool okReal, okVirtual;
  double real =
      runs({"--console=none", "--keys=keys.txt", "--screen=screen.txt", "/L"}, rssReal, okReal);
  double virt =
      runs({"--console=none", "--clock=virtual", "--keys=keys.txt", "--screen=screen.txt", "/L"},
           rssVirtual, okVirtual);
  // The reference: this program on the same libraries, exiting at once.
  std::vector<double> empty;
  for (int i = 0; i < 15; ++i) {
    auto t0 = Clock::now();
    pid_t pid = fork();
    if (pid == 0) {
      execl("/proc/self/exe", "bench", "--exit-at-once", nullptr);
      _exit(127);
    }
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    empty.push_back(Ms(Clock::now() - t0));
    rssEmpty = std::max(rssEmpty, usage.ru_maxrss);
  }
  double emptyMs = Percentile(empty, 0.5);

  // The same run for a TCP caller who answers each prompt as it arrives,
  // on the real clock: start to the door's exit.
  std::string remoteDir = MakeNode(true);
  std::vector<double> remote;
  bool okRemote = true;
  for (int i = 0; i < 15; ++i) {
    auto [caller, doorEnd] = TcpPair();
    auto t0 = Clock::now();
    pid_t pid = SpawnRemote(remoteDir, doorEnd);
    close(doorEnd);
    bool ok = ReadUntil(caller, "[y/n]").find("[y/n]") != std::string::npos &&
              write(caller, "n", 1) == 1 &&
              ReadUntil(caller, "]? ").find("]? ") != std::string::npos &&
              write(caller, "q", 1) == 1 &&
              ReadUntil(caller, "Thank you for playing").find("Thank you") != std::string::npos;
    // The door hangs up at its end: read to the close, then reap it.
    ReadUntil(caller, "\x01never\x01", 5000);
    int status = 0;
    waitpid(pid, &status, 0);
    remote.push_back(Ms(Clock::now() - t0));
    close(caller);
    if (!ok || !WIFEXITED(status) || WEXITSTATUS(status) != 0) okRemote = false;
  }
  double remoteMs = Percentile(remote, 0.5);
  // The script types each key 50 ms after the text it waits for, as a
  // person would: 100 ms of this run is the typist's, not the door's, so the
  // goal is judged on the two rows below.
  Row(std::string("whole headless run, real clock, 2 keys typed 50 ms apart, median") +
          (okReal ? "" : " (FAILED)"),
      Fmt("%.2f ms", real), Fmt("empty program: %.2f ms", emptyMs), "", "");
  Row(std::string("whole headless run, virtual clock, median") + (okVirtual ? "" : " (FAILED)"),
      Fmt("%.2f ms", virt), Fmt("empty program: %.2f ms", emptyMs), "< 20 ms",
      Verdict(okVirtual && virt < 20));
  Row(std::string("whole run for a TCP caller, real clock, median") + (okRemote ? "" : " (FAILED)"),
      Fmt("%.2f ms", remoteMs), Fmt("empty program: %.2f ms", emptyMs), "< 20 ms",
      Verdict(okRemote && remoteMs < 20));
  Row("peak RSS of a headless local run", Fmt("%.2f MiB", rssReal / 1024.0),
      Fmt("empty program: %.2f MiB", rssEmpty / 1024.0), "< 4 MiB", Verdict(rssReal < 4096));
}

// The CPU a set of processes uses while they wait, in percent of one core,
// and how often they wake (the scheduler's count of runs on a CPU).
struct Idle {
  double Percent = 0;
  double WakesPerSecond = 0;
  double UsPerWake = 0;
};

Idle IdleOf(const std::vector<pid_t>& pids, int seconds) {
  long long cpuBefore = 0, cpuAfter = 0, runsBefore = 0, runsAfter = 0;
  for (pid_t p : pids) {
    auto [cpu, runs] = CpuAndRuns(p);
    cpuBefore += cpu;
    runsBefore += runs;
  }
  auto t0 = Clock::now();
  std::this_thread::sleep_for(std::chrono::seconds(seconds));
  for (pid_t p : pids) {
    auto [cpu, runs] = CpuAndRuns(p);
    cpuAfter += cpu;
    runsAfter += runs;
  }
  double wallMs = Ms(Clock::now() - t0);
  Idle idle;
  idle.Percent = 100.0 * (cpuAfter - cpuBefore) / (wallMs * 1e6);
  double wakes = static_cast<double>(runsAfter - runsBefore);
  idle.WakesPerSecond = wakes / (wallMs / 1000) / pids.size();
  if (wakes > 0) idle.UsPerWake = (cpuAfter - cpuBefore) / 1000.0 / wakes;
  return idle;
}

std::string IdleText(const Idle& idle) {
  char b[96];
  std::snprintf(b, sizeof b, "%.3f %% (%.0f wakes/s, %.1f us each)", idle.Percent,
                idle.WakesPerSecond, idle.UsPerWake);
  return b;
}

// Kilobytes of a process's memory from smaps_rollup: its proportional
// share (shared pages divided among their users) and its private pages.
void Memory(pid_t pid, long& pssKb, long& privateKb) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/smaps_rollup");
  std::string key;
  long value;
  std::string unit;
  pssKb = privateKb = 0;
  while (in >> key) {
    if (key == "Pss:" && in >> value >> unit)
      pssKb = value;
    else if ((key == "Private_Clean:" || key == "Private_Dirty:") && in >> value >> unit)
      privateKb += value;
  }
}

void IdleCpu() {
  // A reference: a process that sleeps in poll() with a 5 ms timeout.
  pid_t ref = fork();
  if (ref == 0) {
    for (;;) poll(nullptr, 0, 5);
  }
  Idle refIdle = IdleOf({ref}, 6);
  kill(ref, SIGKILL);
  waitpid(ref, nullptr, 0);

  // One remote node waiting for an answer.
  std::string dir = MakeNode(true);
  auto [pid, caller] = StartRemoteGame(dir);
  if (pid < 0) return;
  Idle remote = IdleOf({pid}, 6);
  EndDoor(pid, caller);

  // One local node (headless) waiting for an answer.
  std::string local = MakeNode(false);
  std::ofstream(local + "/keys.txt") << "expect [y/n]\nsend n\n";
  pid = Spawn(local, -1, {"--console=none", "--keys=keys.txt", "/L"});
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  Idle localIdle = IdleOf({pid}, 6);
  kill(pid, SIGTERM);
  EndDoor(pid, -1);

  std::string refText = "5 ms poll loop: " + IdleText(refIdle);
  Row("CPU of one idle remote node", IdleText(remote), refText, "< 0.2 %",
      Verdict(remote.Percent < 0.2));
  Row("CPU of one idle local node (headless)", IdleText(localIdle), refText, "< 0.2 %",
      Verdict(localIdle.Percent < 0.2));

  // 100 remote nodes at once, all waiting for an answer.
  std::vector<pid_t> pids;
  std::vector<int> callers;
  for (int i = 0; i < 100; ++i) {
    auto [c, d] = TcpPair();
    pids.push_back(SpawnRemote(dir, d));
    close(d);
    callers.push_back(c);
  }
  for (int c : callers) {
    ReadUntil(c, "[y/n]");
    if (write(c, "n", 1) != 1) continue;
  }
  for (int c : callers) ReadUntil(c, "]? ");
  Idle hundred = IdleOf(pids, 6);
  long pss = 0, priv = 0;
  for (pid_t p : pids) {
    long a, b;
    Memory(p, a, b);
    pss += a;
    priv += b;
  }
  for (size_t i = 0; i < pids.size(); ++i) EndDoor(pids[i], callers[i]);
  Row("CPU of 100 idle remote nodes together", IdleText(hundred),
      Fmt("100 x 5 ms poll loop: %.2f %%", refIdle.Percent * 100), "< 20 %",
      Verdict(hundred.Percent < 20));
  Row("memory per node among 100 (proportional)", Fmt("%.2f MiB", pss / 100 / 1024.0),
      Fmt("private: %.2f MiB", priv / 100 / 1024.0), "< 4 MiB", Verdict(pss / 100 < 4096));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::string(argv[1]) == "--exit-at-once") return 0;
  signal(SIGPIPE, SIG_IGN);
  StartToFirstByte();
  KeyToVerdictAndScreen();
  WholeRun();
  IdleCpu();
  for (const std::string& dir : NodeDirs) std::filesystem::remove_all(dir);
  return 0;
}
