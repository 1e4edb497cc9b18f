// The door's figures in the three ways a sysop runs a node (local
// headless, remote headless, remote with the sysop's terminal on a pty),
// each next to a reference measured in the same run: a small C process
// (qx_reference_door) that sleeps in poll() with the door's 50 ms bound and
// answers with the door's own bytes. Start-up, key to verdict and to the
// last byte of the next question screen (keys sent back to back, and after
// 20 to 50 ms of quiet, as a caller types onto a sleeping door), CPU while
// waiting for an answer, memory, and 300 idle nodes at once; the latencies
// once more with everything on one CPU, where no wake-up crosses CPUs.
// Every caller is a real TCP connection handed to the door as an inherited
// socket.
#include <sched.h>

#include <filesystem>
#include <random>

#include "bench/support/door_nodes.h"
#include "bench/support/table_row.h"

namespace {

using namespace nodes;

const char* Verdict(bool met) {
  return met ? "met" : "MISSED";
}

std::string Fmt(const char* f, double a) {
  char b[160];
  std::snprintf(b, sizeof b, f, a);
  return b;
}

std::string Ratio(double door, double reference) {
  return reference > 0 ? Fmt("%.2fx", door / reference) : "";
}

pid_t Spawn(const std::string& dir, int doorFd, const std::vector<std::string>& args) {
  return SpawnProgram(dir, QX_BINARY, args, doorFd, -1);
}

pid_t SpawnRemote(const std::string& dir, int doorFd) {
  return Spawn(dir, doorFd, {"--console=none", "--com1=socket:3"});
}

// The first byte the caller can see: past a telnet offer (IAC with a
// command and its option) at the start. -1 until there is one.
long FirstVisibleByte(const std::string& got) {
  size_t at = 0;
  while (at < got.size() && static_cast<unsigned char>(got[at]) == 0xFF) {
    if (at + 3 > got.size()) return -1;
    at += 3;
  }
  return at < got.size() ? static_cast<long>(at) : -1;
}

// Exec to the first byte at the caller (the door's telnet offer, when its
// line has telnet) and to the first byte of the banner, for the door and
// the reference, one after the other.
void StartToFirstByte(Setup setup) {
  std::vector<double> offer, door, ref;
  std::string dir = MakeNode(true);
  WriteReferenceAnswers(dir, "!", "]? ");
  for (int i = 0; i < 30; ++i) {
    for (int which = 0; which < 2; ++which) {
      Node node;
      auto t0 = Clock::now();
      if (which == 0)
        StartDoor(node, dir, setup);
      else
        StartReference(node, dir, setup);
      std::string got;
      bool first = true;
      auto deadline = t0 + std::chrono::seconds(5);
      while (FirstVisibleByte(got) < 0 && Clock::now() < deadline) {
        pollfd p{node.Caller, POLLIN, 0};
        if (poll(&p, 1, 100) <= 0) continue;
        char buffer[4096];
        ssize_t n = read(node.Caller, buffer, sizeof buffer);
        if (n <= 0) break;
        if (first && which == 0) offer.push_back(Ms(Clock::now() - t0));
        first = false;
        got.append(buffer, static_cast<size_t>(n));
      }
      (which == 0 ? door : ref).push_back(Ms(Clock::now() - t0));
    }
  }
  double o = Percentile(offer, 0.5), d = Percentile(door, 0.5), r = Percentile(ref, 0.5);
  Row(SetupName(setup), "exec to the first byte at the caller (the telnet offer), median of 30",
      Fmt("%.2f ms", o), "", "", "", "");
  Row(SetupName(setup), "exec to the first byte of the banner, median of 30", Fmt("%.2f ms", d),
      Fmt("%.2f ms", r), Ratio(d, r), "<= 1.3x ref", Verdict(d <= 1.3 * r));
}

// Key to verdict and key to the last byte of the next question screen, for
// keys sent as soon as the screen is in, or after 20 to 50 ms of quiet.
struct Answers {
  std::vector<double> Verdict, Screen;
  std::string Reply, NextScreen;  // the last answer's bytes, split at the verdict
};

// One key, its verdict and the next screen; a quiet key waits 20 to 50 ms
// first, as a caller typing onto a sleeping door.
bool AnswerOne(int caller, int i, bool quiet, std::mt19937& random, Answers& a) {
  std::uniform_int_distribution<int> pause(20, 50);
  if (quiet) std::this_thread::sleep_for(std::chrono::milliseconds(pause(random)));
  char key = static_cast<char>('1' + i % 4);
  auto t0 = Clock::now();
  if (write(caller, &key, 1) != 1) return false;
  std::string got;
  Clock::time_point verdictAt{}, screenAt{};
  // Both verdicts, and a time-out, end in "!"; the next screen follows.
  if (!TimeOf(caller, got, "!", verdictAt)) return false;
  screenAt = verdictAt;
  if (!TimeOf(caller, got, "]? ", screenAt)) return false;
  a.Verdict.push_back(Ms(verdictAt - t0));
  a.Screen.push_back(Ms(screenAt - t0));
  size_t cut = got.find('!') + 1;
  a.Reply = got.substr(0, cut);
  a.NextScreen = got.substr(cut);
  return true;
}

// keys answers from the door and from the reference, taken in turn key by
// key (which goes first alternates), so that both see the same machine.
// cpuPerKey: each one's CPU per answered key, in microseconds.
bool AnswerInTurn(Node& door, Node& ref, int keys, bool quiet, Answers& d, Answers& r,
                  double cpuPerKey[2]) {
  std::mt19937 random(12);
  long long before[2] = {CpuAndRuns(door.Pid).first, CpuAndRuns(ref.Pid).first};
  for (int i = 0; i < keys; ++i) {
    for (int turn = 0; turn < 2; ++turn) {
      bool doorNow = (turn == 0) == (i % 2 == 0);
      if (doorNow ? !AnswerOne(door.Caller, i, quiet, random, d)
                  : !AnswerOne(ref.Caller, i, quiet, random, r))
        return false;
    }
  }
  cpuPerKey[0] = static_cast<double>(CpuAndRuns(door.Pid).first - before[0]) / 1000.0 / keys;
  cpuPerKey[1] = static_cast<double>(CpuAndRuns(ref.Pid).first - before[1]) / 1000.0 / keys;
  return true;
}

constexpr int BackToBackKeys = 1000;
constexpr int QuietKeys = 300;

// judged: the rows carry their goals (the pass on one CPU shows figures only).
void LatencyRows(const std::string& setup, const std::string& mode, const Answers& door,
                 const Answers& ref, bool judged, double screenGoal) {
  const std::string& s = setup;
  std::string n = ", " + mode + ", " + std::to_string(door.Verdict.size()) + " keys";
  std::string screenGoalText = Fmt("<= %.1fx ref", screenGoal);
  auto goal = [judged](const std::string& text) { return judged ? text : ""; };
  auto verdict = [judged](bool met) { return judged ? Verdict(met) : ""; };
  double dm = Percentile(door.Verdict, 0.5), rm = Percentile(ref.Verdict, 0.5);
  Row(s, "key to verdict's first byte, median" + n, Fmt("%.3f ms", dm), Fmt("%.3f ms", rm),
      Ratio(dm, rm), goal("<= 1.3x ref"), verdict(!door.Verdict.empty() && dm <= 1.3 * rm));
  double dp = Percentile(door.Verdict, 0.99), rp = Percentile(ref.Verdict, 0.99);
  Row(s, "key to verdict's first byte, 99th percentile" + n, Fmt("%.3f ms", dp), Fmt("%.3f ms", rp),
      Ratio(dp, rp), "", "");
  double sm = Percentile(door.Screen, 0.5), rs = Percentile(ref.Screen, 0.5);
  Row(s,
      "key to last byte of next screen (" +
          std::to_string(door.Reply.size() + door.NextScreen.size()) + " B), median" + n,
      Fmt("%.3f ms", sm), Fmt("%.3f ms", rs), Ratio(sm, rs), goal(screenGoalText),
      verdict(!door.Screen.empty() && sm <= screenGoal * rs));
  double sp = Percentile(door.Screen, 0.99), rsp = Percentile(ref.Screen, 0.99);
  Row(s, "key to last byte of next screen, 99th percentile" + n, Fmt("%.3f ms", sp),
      Fmt("%.3f ms", rsp), Ratio(sp, rsp), "", "");
}

// The latency figures of a remote setup, door and reference in turn; both
// are left waiting for the next answer, for the idle and memory figures.
// oneCpu: this program, the door and the reference share one CPU, so no
// wake-up crosses CPUs: what is left is the door's own work.
void Latencies(Setup setup, Node& door, Node& ref, bool oneCpu = false) {
  std::string dir = MakeNode(true);
  if (!StartRemoteGame(door, dir, setup)) {
    Row(SetupName(setup), "the remote game did not start", "", "", "", "", "MISSED");
    return;
  }
  // A first answer gives the door's bytes, which the reference sends.
  Answers first;
  std::mt19937 random(12);
  if (!AnswerOne(door.Caller, 0, false, random, first)) {
    Row(SetupName(setup), "the door left an answer unanswered", "", "", "", "", "MISSED");
    return;
  }
  std::string refDir = MakeNode(false);
  WriteReferenceAnswers(refDir, first.Reply, first.NextScreen);
  StartReference(ref, refDir, setup);
  if (ReadUntil(ref.Caller, "]? ").find("]? ") == std::string::npos) {
    Row(SetupName(setup), "the reference did not start", "", "", "", "", "MISSED");
    return;
  }
  Answers doorBack, doorQuiet, refBack, refQuiet;
  double cpu[2] = {0, 0}, quietCpu[2] = {0, 0};
  if (!AnswerInTurn(door, ref, BackToBackKeys, false, doorBack, refBack, cpu) ||
      !AnswerInTurn(door, ref, QuietKeys, true, doorQuiet, refQuiet, quietCpu)) {
    Row(SetupName(setup), "an answer went unanswered", "", "", "", "", "MISSED");
    return;
  }
  std::string where = std::string(SetupName(setup)) + (oneCpu ? ", one CPU" : "");
  LatencyRows(where, "back to back", doorBack, refBack, !oneCpu, 3.0);
  LatencyRows(where, "after 20-50 ms quiet", doorQuiet, refQuiet, !oneCpu, 1.5);
  Row(where, "CPU per answered key, back to back", Fmt("%.1f us", cpu[0]), Fmt("%.1f us", cpu[1]),
      Ratio(cpu[0], cpu[1]), oneCpu ? "" : "<= 3x ref",
      oneCpu ? "" : Verdict(cpu[0] <= 3 * cpu[1]));
}

// The door's whole headless local run: start, banner, top-ten review, the
// ANSI question, one question, quit, banner, closing lines, exit.
void WholeRun() {
  std::string dir = MakeNode(false);
  std::ofstream(dir + "/keys.txt") << "expect [y/n]\nsend n\nexpect Enter Answer\nsend q\n";
  auto runs = [&](const std::vector<std::string>& args, bool& ok) {
    std::vector<double> ms;
    ok = true;
    for (int i = 0; i < 15; ++i) {
      auto t0 = Clock::now();
      pid_t pid = Spawn(dir, -1, args);
      int status = 0;
      waitpid(pid, &status, 0);
      ms.push_back(Ms(Clock::now() - t0));
      if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) ok = false;
    }
    std::string screen = Slurp(dir + "/screen.txt");
    if (screen.find("Thank you for playing") == std::string::npos) ok = false;
    return Percentile(ms, 0.5);
  };
  bool okReal, okVirtual;
  double real = runs({"--console=none", "--keys=keys.txt", "--screen=screen.txt", "/L"}, okReal);
  double virt =
      runs({"--console=none", "--clock=virtual", "--keys=keys.txt", "--screen=screen.txt", "/L"},
           okVirtual);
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
    waitpid(pid, &status, 0);
    empty.push_back(Ms(Clock::now() - t0));
  }
  double emptyMs = Percentile(empty, 0.5);

  // The same run for a TCP caller who answers each prompt as it arrives,
  // on the real clock: start to the door's exit.
  std::string remoteDir = MakeNode(true);
  std::vector<double> remote;
  bool okRemote = true;
  for (int i = 0; i < 15; ++i) {
    auto [caller, doorEnd] = CallerAndDoor();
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
  Row("local headless",
      std::string("whole run, real clock, 2 keys typed 50 ms apart, median") +
          (okReal ? "" : " (FAILED)"),
      Fmt("%.2f ms", real), Fmt("empty program: %.2f ms", emptyMs), Ratio(real, emptyMs), "", "");
  Row("local headless",
      std::string("whole run, virtual clock, median") + (okVirtual ? "" : " (FAILED)"),
      Fmt("%.2f ms", virt), Fmt("empty program: %.2f ms", emptyMs), Ratio(virt, emptyMs), "< 20 ms",
      Verdict(okVirtual && virt < 20));
  Row("remote headless",
      std::string("whole run, real clock, median") + (okRemote ? "" : " (FAILED)"),
      Fmt("%.2f ms", remoteMs), Fmt("empty program: %.2f ms", emptyMs), Ratio(remoteMs, emptyMs),
      "< 20 ms", Verdict(okRemote && remoteMs < 20));
}

// The CPU a group of processes uses while they wait, in percent of one
// core, and how often each wakes (the scheduler's count of runs on a CPU).
struct Idle {
  double Percent = 0;
  double WakesPerSecond = 0;
  double UsPerWake = 0;
};

// Every group over the same window.
std::vector<Idle> IdleOf(const std::vector<std::vector<pid_t>>& groups, int seconds) {
  auto sample = [&] {
    std::vector<std::pair<long long, long long>> s;
    for (const auto& group : groups) {
      long long cpu = 0, runs = 0;
      for (pid_t p : group) {
        auto [c, r] = CpuAndRuns(p);
        cpu += c;
        runs += r;
      }
      s.push_back({cpu, runs});
    }
    return s;
  };
  auto before = sample();
  auto t0 = Clock::now();
  std::this_thread::sleep_for(std::chrono::seconds(seconds));
  auto after = sample();
  double wallMs = Ms(Clock::now() - t0);
  std::vector<Idle> idle(groups.size());
  for (size_t g = 0; g < groups.size(); ++g) {
    double cpu = static_cast<double>(after[g].first - before[g].first);
    double wakes = static_cast<double>(after[g].second - before[g].second);
    idle[g].Percent = 100.0 * cpu / (wallMs * 1e6);
    idle[g].WakesPerSecond = wakes / (wallMs / 1000) / std::max<size_t>(1, groups[g].size());
    if (wakes > 0) idle[g].UsPerWake = cpu / 1000.0 / wakes;
  }
  return idle;
}

std::string IdleText(double percent, const Idle& idle) {
  char b[96];
  std::snprintf(b, sizeof b, "%.4f %% (%.1f wakes/s, %.1f us each)", percent, idle.WakesPerSecond,
                idle.UsPerWake);
  return b;
}

constexpr int IdleSeconds = 20;

std::string Mib(long kb) {
  return Fmt("%.2f MiB", kb / 1024.0);
}

// A node of each setup waiting for an answer, over one window long enough
// to hold an answer time-out's redraw; then the memory each has used.
void IdleAndMemory(Node& remote, Node& remoteRef, Node& terminal, Node& terminalRef) {
  std::string local = MakeNode(false);
  std::ofstream(local + "/keys.txt") << "expect [y/n]\nsend n\n";
  Node localNode;
  StartDoor(localNode, local, Setup::LocalHeadless);
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  struct Measured {
    Setup Of;
    Node* Door;
    Node* Ref;
  } setups[] = {{Setup::LocalHeadless, &localNode, &remoteRef},
                {Setup::RemoteHeadless, &remote, &remoteRef},
                {Setup::RemoteTerminal, &terminal, &terminalRef}};
  std::vector<std::vector<pid_t>> groups;
  for (const Measured& m : setups) groups.push_back({m.Door->Pid});
  groups.push_back({remoteRef.Pid});
  groups.push_back({terminalRef.Pid});
  std::vector<Idle> idle = IdleOf(groups, IdleSeconds);
  for (size_t i = 0; i < 3; ++i) {
    const Measured& m = setups[i];
    if (m.Door->Pid <= 0 || m.Ref->Pid <= 0) continue;
    const Idle& ref = idle[m.Ref == &remoteRef ? 3 : 4];
    Row(SetupName(m.Of),
        "CPU of a node waiting for an answer, " + std::to_string(IdleSeconds) + " s",
        IdleText(idle[i].Percent, idle[i]), IdleText(ref.Percent, ref),
        Ratio(idle[i].Percent, ref.Percent), "<= ref", Verdict(idle[i].Percent <= ref.Percent));
  }
  for (const Measured& m : setups) {
    if (m.Door->Pid <= 0 || m.Ref->Pid <= 0) continue;
    bool terminalAttached = m.Of == Setup::RemoteTerminal;
    long hwm = ProcKb(m.Door->Pid, "status", "VmHWM:");
    long refHwm = ProcKb(m.Ref->Pid, "status", "VmHWM:");
    double limit = terminalAttached ? 2.4 * 1024 : 1.8 * 1024;
    Row(SetupName(m.Of), "peak RSS (VmHWM) of a node after its game", Mib(hwm), Mib(refHwm),
        Ratio(hwm, refHwm), terminalAttached ? "<= 2.4 MiB" : "<= 1.8 MiB",
        Verdict(hwm > 0 && hwm <= limit));
    long pss = ProcKb(m.Door->Pid, "smaps_rollup", "Pss:");
    long refPss = ProcKb(m.Ref->Pid, "smaps_rollup", "Pss:");
    Row(SetupName(m.Of), "PSS of a node alone after its game", Mib(pss), Mib(refPss),
        Ratio(pss, refPss), "", "");
  }
}

// Many remote nodes at once, every one waiting for an answer.
void ManyNodes(int count) {
  std::string dir = MakeNode(true);
  std::vector<std::unique_ptr<Node>> doors;
  std::vector<double> firstByte;
  for (int i = 0; i < count; ++i) {
    auto node = std::make_unique<Node>();
    auto t0 = Clock::now();
    StartDoor(*node, dir, Setup::RemoteHeadless);
    pollfd p{node->Caller, POLLIN, 0};
    poll(&p, 1, 5000);
    firstByte.push_back(Ms(Clock::now() - t0));
    doors.push_back(std::move(node));
  }
  int playing = 0;
  for (auto& d : doors) {
    if (ReadUntil(d->Caller, "[y/n]").find("[y/n]") != std::string::npos &&
        write(d->Caller, "n", 1) == 1)
      ++playing;
  }
  for (auto& d : doors) ReadUntil(d->Caller, "]? ");
  // The reference starts among them too.
  std::string refDir = MakeNode(false);
  WriteReferenceAnswers(refDir, "!", "]? ");
  std::vector<double> refFirstByte;
  Node ref;
  for (int i = 0; i < 15; ++i) {
    ref.End();
    auto t0 = Clock::now();
    StartReference(ref, refDir, Setup::RemoteHeadless);
    pollfd p{ref.Caller, POLLIN, 0};
    poll(&p, 1, 5000);
    refFirstByte.push_back(Ms(Clock::now() - t0));
    ReadUntil(ref.Caller, "]? ");
  }
  std::vector<pid_t> pids;
  for (auto& d : doors) pids.push_back(d->Pid);
  std::vector<Idle> idle = IdleOf({pids, {ref.Pid}}, IdleSeconds);
  long pss = 0, priv = 0;
  for (pid_t p : pids) {
    pss += std::max(0L, ProcKb(p, "smaps_rollup", "Pss:"));
    priv += std::max(0L, ProcKb(p, "smaps_rollup", "Private_Clean:")) +
            std::max(0L, ProcKb(p, "smaps_rollup", "Private_Dirty:"));
  }
  long refPss = ProcKb(ref.Pid, "smaps_rollup", "Pss:");
  std::string setup = std::to_string(count) + " remote headless";
  if (playing < count)
    Row(setup, "nodes that did not reach the first question", std::to_string(count - playing), "",
        "", "0", "MISSED");
  double perNode = idle[0].Percent / count;
  Row(setup, "CPU per node waiting for an answer, " + std::to_string(IdleSeconds) + " s",
      IdleText(perNode, idle[0]), IdleText(idle[1].Percent, idle[1]),
      Ratio(perNode, idle[1].Percent), "<= ref", Verdict(perNode <= idle[1].Percent));
  double pssKb = static_cast<double>(pss) / count;
  Row(setup, Fmt("PSS per node (private %.0f kB)", static_cast<double>(priv) / count),
      Fmt("%.0f kB", pssKb), Fmt("%.0f kB (alone)", static_cast<double>(refPss)),
      Ratio(pssKb, static_cast<double>(refPss)), "<= 140 kB", Verdict(pssKb <= 140));
  double fm = Percentile(firstByte, 0.5), rm = Percentile(refFirstByte, 0.5);
  Row(setup,
      Fmt("start to first byte while the others wait, median (99th: %.2f ms)",
          Percentile(firstByte, 0.99)),
      Fmt("%.2f ms", fm), Fmt("%.2f ms", rm), Ratio(fm, rm), "< 10 ms", Verdict(fm < 10));
}

}  // namespace

// With arguments, only the parts named: start latency whole many (idle
// goes with latency); keys: the two remote setups' key latencies alone,
// for a quick comparison of two builds.
int main(int argc, char** argv) {
  if (argc > 1 && std::string(argv[1]) == "--exit-at-once") return 0;
  signal(SIGPIPE, SIG_IGN);
  auto wanted = [&](const char* part) {
    if (argc < 2) return true;
    for (int i = 1; i < argc; ++i)
      if (std::string(argv[i]) == part) return true;
    return false;
  };
  if (wanted("start")) {
    StartToFirstByte(Setup::RemoteHeadless);
    StartToFirstByte(Setup::RemoteTerminal);
  }
  if (wanted("latency")) {
    Node remote, remoteRef, terminal, terminalRef;
    Latencies(Setup::RemoteHeadless, remote, remoteRef);
    Latencies(Setup::RemoteTerminal, terminal, terminalRef);
    IdleAndMemory(remote, remoteRef, terminal, terminalRef);
  }
  if (argc > 1 && !wanted("latency") && wanted("keys")) {
    for (Setup setup : {Setup::RemoteHeadless, Setup::RemoteTerminal}) {
      Node door, ref;
      Latencies(setup, door, ref);
    }
  }
  if (wanted("latency")) {
    // A caller's key wakes a sleeping door on whichever CPU the kernel
    // picks; the pass above swings from run to run with that choice, and
    // this one shows the door's own share.
    cpu_set_t all, one;
    sched_getaffinity(0, sizeof all, &all);
    CPU_ZERO(&one);
    for (int cpu = CPU_SETSIZE - 1; cpu >= 0; --cpu) {
      if (CPU_ISSET(cpu, &all)) {
        CPU_SET(cpu, &one);
        break;
      }
    }
    sched_setaffinity(0, sizeof one, &one);
    for (Setup setup : {Setup::RemoteHeadless, Setup::RemoteTerminal}) {
      Node door, ref;
      Latencies(setup, door, ref, true);
    }
    sched_setaffinity(0, sizeof all, &all);
  }
  if (wanted("whole")) WholeRun();
  if (wanted("many")) ManyNodes(500);
  for (const std::string& dir : NodeDirs) std::filesystem::remove_all(dir);
  return 0;
}
