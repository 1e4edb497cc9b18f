// What a burst of bytes that are no key costs the door: bytes per second a
// door waiting at the answer prompt takes through a TCP line, the UART
// model and its own driver, until the "q" at the end of the burst. Argument
// 0 is a raw line, 1 a telnet line.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <string>
#include <thread>

#include "base/door_state.h"
#include "bench/support/tcp_peer.h"
#include "flow/door_information.h"
#include "game/question_loop.h"
#include "platform/host/core/host_pump.h"
#include "platform/lines/registry/com_lines.h"
#include "platform/pc/checkpoint.h"
#include "platform/pc/machine_reset.h"
#include "serial/port_table.h"

namespace {

constexpr size_t Burst = 256 * 1024;

void BM_IgnoredInputTakenByWaitingDoor(benchmark::State& state) {
  ResetMachineForTests();
  SetHostPump(HostPump);
  int fds[2];
  if (!AttachTcpComLine(state, fds, state.range(0) ? "" : ",raw")) return;
  DoorState = DoorStateRecord{};
  DoorState.IsRemote = true;
  DoorState.ComPort = 1;
  if (!OpenCallerPort(1, 38400)) {
    state.SkipWithError("COM1 did not open");
    return;
  }
  // Printable noise, no answer key in it, then the caller's "q".
  std::string bytes;
  for (size_t i = 0; i < Burst; ++i) bytes.push_back(static_cast<char>('a' + i % 16));
  bytes.push_back('q');
  Reader reader(fds[1]);  // takes what the door sends (telnet's offers)
  size_t total = 0;
  for (auto _ : state) {
    std::thread writer([&] {
      for (size_t done = 0; done < bytes.size();) {
        ssize_t n = write(fds[1], bytes.data() + done, bytes.size() - done);
        if (n <= 0) return;
        done += static_cast<size_t>(n);
      }
    });
    uint8_t key = 0;
    ReadChoice("1234Q", key);
    writer.join();
    if (key != 'Q') {
      state.SkipWithError("the q after the burst was lost");
      break;
    }
    total += bytes.size();
  }
  state.SetBytesProcessed(static_cast<int64_t>(total));
  state.counters["bytes_per_second"] =
      benchmark::Counter(static_cast<double>(total), benchmark::Counter::kIsRate);
  ClosePortsAtExit();
  DetachComLines();
  ResetMachineForTests();
}
BENCHMARK(BM_IgnoredInputTakenByWaitingDoor)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
