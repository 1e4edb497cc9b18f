// What a checkpoint costs the door: the door makes many per byte it sends.
#include <benchmark/benchmark.h>

#include "bench/support/com1_service.h"
#include "platform/pc/checkpoint.h"
#include "platform/pc/interrupts.h"
#include "platform/pc/io_bus.h"
#include "platform/pc/machine_reset.h"
#include "platform/pc/uart8250.h"

namespace {

struct NullLine : UartLine {
  bool CanSend() override { return true; }
  void Send(uint8_t) override {}
  bool Receive(uint8_t&) override { return false; }
  uint8_t ModemInputs() override { return 0xB0; }
  void SetModemOutputs(uint8_t) override {}
  void SetFraming(uint16_t, uint8_t) override {}
};

bool QuietPump(int) {
  return false;
}

// Idle checkpoints on the real clock, a line on COM1 and a pump that has
// nothing to do: the door's polling loops cost this much each call.
void BM_IdleCheckpoint(benchmark::State& state) {
  ResetMachineForTests();
  NullLine line;
  AttachUartLine(1, &line);
  SetHostPump(QuietPump);
  for (auto _ : state) {
    NoteProgress();  // keep the idle pump (which may block) out of the figure
    Checkpoint();
  }
  ResetMachineForTests();
}
BENCHMARK(BM_IdleCheckpoint);

int Sent = 0;
void TransmitHandler() {
  ServeCom1Interrupts([] { ++Sent; });
}

// One byte written straight to THR and its THR-empty interrupt served.
void BM_ByteThroughInterrupt(benchmark::State& state) {
  ResetMachineForTests();
  NullLine line;
  AttachUartLine(1, &line);
  SetHostPump(QuietPump);
  SetInterruptVector(0x0C, TransmitHandler);
  PortOut(0x21, PortIn(0x21) & ~0x10);
  PortOut(0x3FC, 0x0B);
  PortOut(0x3F9, 0x02);
  for (auto _ : state) {
    int before = Sent;
    DisableInterrupts();
    PortOut(0x3F8, 'x');
    EnableInterrupts();
    while (Sent == before) Checkpoint();
  }
  ResetMachineForTests();
}
BENCHMARK(BM_ByteThroughInterrupt);

}  // namespace
