// What a question screen costs on the caller's line: from the first of the
// screen's bytes through PutByte with the door's one-byte output ring to the
// last of them read by a TCP peer, through the interrupt service, the 8250
// model and a socket line; next to the same with a 4096-byte ring. After
// each screen the machine waits for the peer's key, as the door does.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "bench/support/tcp_peer.h"
#include "platform/dos/exit.h"
#include "platform/host/core/host_pump.h"
#include "platform/pc/checkpoint.h"
#include "platform/pc/machine_reset.h"
#include "serial/interrupt_service.h"
#include "serial/port_table.h"

namespace {

// One question as the door draws it for an ANSI caller: a clear, the
// heading, the question over three lines, four choices and the prompt, each
// piece in its colour.
std::string QuestionScreen() {
  std::string s = "\x1b[2J\x1b[H";
  s += "\x1b[1;33m>>>>>>> QUORIX TRIVIA FOR MORVANE BBS <<<<<<\r\n\r\n";
  s += "\x1b[0;36mQuestion 17 of 347          Right: 11   Wrong: 5\r\n\r\n";
  for (int i = 0; i < 3; ++i) {
    s += "\x1b[1;37m";
    s += std::string(70, char('a' + i));
    s += "\r\n";
  }
  s += "\r\n";
  for (char choice = '1'; choice <= '4'; ++choice) {
    s += "\x1b[1;32m  ";
    s += choice;
    s += ") \x1b[0;37m";
    s += std::string(50, 'x');
    s += "\r\n";
  }
  s += "\r\n\x1b[1;35mYour answer (1-4, Q to quit): \x1b[0m";
  return s;
}

using Clock = std::chrono::steady_clock;

// The peer: counts what arrives; once a whole screen is in, notes the time
// and answers with a key.
struct AnsweringPeer {
  explicit AnsweringPeer(int fd) : Fd(fd), Thread([this] { Run(); }) {}
  ~AnsweringPeer() {
    shutdown(Fd, SHUT_RDWR);
    Thread.join();
    close(Fd);
  }
  void Run() {
    std::vector<char> buffer(1 << 16);
    size_t count = 0;
    for (;;) {
      ssize_t n = read(Fd, buffer.data(), buffer.size());
      if (n <= 0) return;
      count += static_cast<size_t>(n);
      if (count >= Target.load()) {
        LastByteAt.store(Clock::now().time_since_epoch().count());
        Target.store(SIZE_MAX);
        if (write(Fd, "1", 1) != 1) return;
      }
    }
  }
  int Fd;
  std::atomic<size_t> Target{SIZE_MAX};
  std::atomic<Clock::rep> LastByteAt{0};
  std::thread Thread;
};

void SendScreens(benchmark::State& state, uint16_t outSize) {
  ResetMachineForTests();
  SetHostPump(HostPump);
  int fds[2];
  if (!AttachTcpComLine(state, fds)) return;
  ExitChain = nullptr;
  InitPorts();
  PortTable[1].PaceByRts = false;
  PortTable[1].OutSize = outSize;
  if (!OpenPort(1, 38400, DefaultDataBits, DefaultStopBits, DefaultParity)) {
    state.SkipWithError("the port did not open");
    return;
  }
  const std::string screen = QuestionScreen();
  AnsweringPeer peer(fds[1]);
  size_t total = 0;
  bool lost = false;
  uint64_t checkpointsBefore = CheckpointCount();
  for (auto _ : state) {
    total += screen.size();
    peer.Target.store(total);
    auto start = Clock::now();
    for (char c : screen) {
      if (!PutByte(1, static_cast<uint8_t>(c))) lost = true;
    }
    // The door's answer wait: checkpoints until the key, idling as it may.
    uint8_t key;
    while (!GetByte(1, key)) Checkpoint();
    Clock::time_point lastByte{Clock::duration(peer.LastByteAt.load())};
    state.SetIterationTime(std::chrono::duration<double>(lastByte - start).count());
  }
  if (lost) state.SkipWithError("PutByte timed out");
  state.SetBytesProcessed(static_cast<int64_t>(total));
  state.counters["bytes_per_second"] =
      benchmark::Counter(static_cast<double>(total), benchmark::Counter::kIsRate);
  state.counters["screen_bytes"] = static_cast<double>(screen.size());
  state.counters["checkpoints_per_byte"] =
      static_cast<double>(CheckpointCount() - checkpointsBefore) / static_cast<double>(total);
  ClosePortsAtExit();
  DetachComLines();
  ResetMachineForTests();
}

void BM_QuestionScreenOneByteRing(benchmark::State& state) {
  SendScreens(state, 2);
}
BENCHMARK(BM_QuestionScreenOneByteRing)->Unit(benchmark::kMicrosecond)->UseManualTime();

void BM_QuestionScreen4096ByteRing(benchmark::State& state) {
  SendScreens(state, 4096);
}
BENCHMARK(BM_QuestionScreen4096ByteRing)->Unit(benchmark::kMicrosecond)->UseManualTime();

}  // namespace
