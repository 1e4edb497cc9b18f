// What a question screen costs on the caller's line: the screen's bytes
// through PutByte with the door's one-byte output ring, through the
// interrupt service, the 8250 model and a socket line to a TCP peer; next
// to the same with a 4096-byte ring.
#include <benchmark/benchmark.h>

#include <string>

#include "bench/support/tcp_peer.h"
#include "platform/dos/exit.h"
#include "platform/host/host_pump.h"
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
  Reader reader(fds[1]);
  size_t total = 0;
  bool lost = false;
  for (auto _ : state) {
    total += screen.size();
    for (char c : screen) {
      if (!PutByte(1, static_cast<uint8_t>(c))) lost = true;
    }
    // The reader is a thread of this program, not a descriptor the idle
    // poll could wake on: the wait keeps the machine from idling.
    while (reader.Count.load() < total) {
      NoteWaited();
      Checkpoint();
    }
  }
  if (lost) state.SkipWithError("PutByte timed out");
  state.SetBytesProcessed(static_cast<int64_t>(total));
  state.counters["bytes_per_second"] =
      benchmark::Counter(static_cast<double>(total), benchmark::Counter::kIsRate);
  state.counters["screen_bytes"] = static_cast<double>(screen.size());
  ClosePortsAtExit();
  DetachComLines();
  ResetMachineForTests();
}

void BM_QuestionScreenOneByteRing(benchmark::State& state) {
  SendScreens(state, 2);
}
BENCHMARK(BM_QuestionScreenOneByteRing)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_QuestionScreen4096ByteRing(benchmark::State& state) {
  SendScreens(state, 4096);
}
BENCHMARK(BM_QuestionScreen4096ByteRing)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace
