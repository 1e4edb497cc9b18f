#include "platform/pc/interrupts.h"

#include "platform/pc/checkpoint.h"
#include "platform/pc/pic8259.h"

CpuFlags Cpu;

namespace {

// A device that raises a new edge from inside every handler would otherwise
// keep one checkpoint delivering for ever; the rest waits for the next one.
constexpr int MaxDeliveriesPerCall = 64;

void DefaultHandler() {
  MasterPic.Write(0x20, 0x20);
}

struct InterruptState {
  int Depth = 0;
  uint64_t Delivered = 0;
  InterruptHandler Vectors[256] = {};
};

constinit InterruptState State = []() constexpr {
  InterruptState s;
  for (InterruptHandler& v : s.Vectors) v = DefaultHandler;
  return s;
}
();

}  // namespace

InterruptHandler GetInterruptVector(uint8_t vector) {
  return State.Vectors[vector];
}

void SetInterruptVector(uint8_t vector, InterruptHandler handler) {
  State.Vectors[vector] = handler ? handler : DefaultHandler;
}

bool DeliverInterrupts() {
  int line = MasterPic.HighestRequest();
  for (int delivered = 1;; ++delivered) {
    MasterPic.Acknowledge(line);
    ++State.Delivered;
    NoteProgress();
    InterruptHandler handler = State.Vectors[PicVectorBase + line];
    Cpu.Interrupt = false;
    ++State.Depth;
    handler();
    --State.Depth;
    Cpu.Interrupt = true;  // IRET restores the flags of the interrupted code
    if (delivered == MaxDeliveriesPerCall) return MasterPic.Requested();
    line = MasterPic.PendingLine();
    if (line < 0) return false;
  }
}

int InterruptHandlerDepth() {
  return State.Depth;
}
uint64_t InterruptsDelivered() {
  return State.Delivered;
}

void ResetInterrupts() {
  Cpu.Interrupt = true;
  State.Depth = 0;
  State.Delivered = 0;
  for (InterruptHandler& v : State.Vectors) v = DefaultHandler;
  MasterPic.Reset();
  NoteInterruptMayBeDue();
}
