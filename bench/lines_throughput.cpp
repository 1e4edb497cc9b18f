// What a COM line costs: bytes per second from the door's transmit
// interrupt through the 8250 model and a socket line to a TCP peer, next
// to one plain write of the same bytes; and what a quiet line costs.
#include <benchmark/benchmark.h>
#include <time.h>
#include <unistd.h>

#include <string>

#include "bench/support/com1_service.h"
#include "bench/support/tcp_peer.h"
#include "platform/host/core/host_pump.h"
#include "platform/host/line_kinds.h"
#include "platform/lines/registry/com_lines.h"
#include "platform/pc/checkpoint.h"
#include "platform/pc/interrupts.h"
#include "platform/pc/io_bus.h"
#include "platform/pc/machine_reset.h"

namespace {

constexpr size_t Block = 256 * 1024;

std::string Payload() {
  std::string bytes(Block, 'x');
  for (size_t i = 0; i < Block; ++i) bytes[i] = static_cast<char>('A' + i % 26);
  return bytes;
}

const std::string* Sending = nullptr;
size_t NextByte = 0;

// The door's way of sending: THR empty raises the interrupt, the handler
// writes the next byte.
void TransmitHandler() {
  ServeCom1Interrupts([] {
    if (Sending && NextByte < Sending->size())
      PortOut(0x3F8, static_cast<uint8_t>((*Sending)[NextByte++]));
  });
}

void HandlerTransmitToTcpPeer(benchmark::State& state, const std::string& flags) {
  ResetMachineForTests();
  SetHostPump(HostPump);
  int fds[2];
  if (!AttachTcpComLine(state, fds, flags)) return;
  std::string bytes = Payload();
  Reader reader(fds[1]);
  SetInterruptVector(0x0C, TransmitHandler);
  PortOut(0x21, PortIn(0x21) & ~0x10);
  PortOut(0x3FC, 0x0B);
  size_t total = 0;
  for (auto _ : state) {
    Sending = &bytes;
    NextByte = 0;
    total += bytes.size();
    // IER's THRE bit going on with THR empty starts the chain.
    PortOut(0x3F9, 0x00);
    PortOut(0x3F9, 0x02);
    while (reader.Count.load() < total) Checkpoint();
  }
  state.SetBytesProcessed(static_cast<int64_t>(total));
  state.counters["bytes_per_second"] =
      benchmark::Counter(static_cast<double>(total), benchmark::Counter::kIsRate);
  PortOut(0x3F9, 0x00);
  Sending = nullptr;
  DetachComLines();
  ResetMachineForTests();
}
void BM_HandlerTransmitToTcpPeer(benchmark::State& state) {
  HandlerTransmitToTcpPeer(state, ",raw");
}
BENCHMARK(BM_HandlerTransmitToTcpPeer)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same through the telnet coding, as a caller's TCP line speaks.
void BM_HandlerTransmitToTelnetPeer(benchmark::State& state) {
  HandlerTransmitToTcpPeer(state, ",telnet");
}
BENCHMARK(BM_HandlerTransmitToTelnetPeer)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PlainSocketWrite(benchmark::State& state) {
  int fds[2];
  if (!TcpPair(fds)) {
    state.SkipWithError("no loopback TCP");
    return;
  }
  std::string bytes = Payload();
  Reader reader(fds[1]);
  size_t total = 0;
  for (auto _ : state) {
    total += bytes.size();
    size_t done = 0;
    while (done < bytes.size()) {
      ssize_t n = write(fds[0], bytes.data() + done, bytes.size() - done);
      if (n <= 0) break;
      done += static_cast<size_t>(n);
    }
    while (reader.Count.load() < total) {
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(total));
  state.counters["bytes_per_second"] =
      benchmark::Counter(static_cast<double>(total), benchmark::Counter::kIsRate);
  close(fds[0]);
}
BENCHMARK(BM_PlainSocketWrite)->Unit(benchmark::kMillisecond)->UseRealTime();

double Seconds(clockid_t clock) {
  timespec t;
  clock_gettime(clock, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// A door waiting for a key on a quiet attached line: checkpoints in a loop,
// the machine idling in poll() between runs of them. The figure is the CPU
// the process uses while it waits, in percent of one core. Argument 0 runs
// the same loop with no line attached, for the difference.
void BM_QuietLineCpu(benchmark::State& state) {
  ResetMachineForTests();
  SetHostPump(HostPump);
  int fds[2];
  if (!TcpPair(fds)) {
    state.SkipWithError("no loopback TCP");
    return;
  }
  std::string error;
  RegisterLineTransports();
  if (state.range(0) && !AttachComLine(1, "socket:" + std::to_string(fds[0]) + ",raw", error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  double cpu = 0, wall = 0;
  for (auto _ : state) {
    double wallStart = Seconds(CLOCK_MONOTONIC), cpuStart = Seconds(CLOCK_PROCESS_CPUTIME_ID);
    while (Seconds(CLOCK_MONOTONIC) - wallStart < 0.5) {
      PortIn(0x3FD);  // the driver's look at the line status
    }
    cpu += Seconds(CLOCK_PROCESS_CPUTIME_ID) - cpuStart;
    wall += Seconds(CLOCK_MONOTONIC) - wallStart;
  }
  state.counters["cpu_percent"] = 100.0 * cpu / wall;
  DetachComLines();
  if (!state.range(0)) close(fds[0]);
  close(fds[1]);
  ResetMachineForTests();
}
BENCHMARK(BM_QuietLineCpu)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(2);

// One host pump of a quiet attached line, as every checkpoint's pump makes it.
void BM_QuietLinePump(benchmark::State& state) {
  ResetMachineForTests();
  int fds[2];
  if (!AttachTcpComLine(state, fds)) return;
  for (auto _ : state) benchmark::DoNotOptimize(HostPump(0));
  DetachComLines();
  close(fds[1]);
  ResetMachineForTests();
}
BENCHMARK(BM_QuietLinePump);

}  // namespace
