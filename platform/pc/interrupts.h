#pragma once
// The CPU's interrupt flag and the 256-entry vector table. Requests are
// delivered at checkpoints through the 8259, on the same thread: delivery
// clears the flag for the handler and restores it when the handler returns.
#include <cstdint>

#include "platform/pc/checkpoint.h"
#include "platform/pc/pic8259.h"

using InterruptHandler = void (*)();

// The CPU's interrupt flag (IF). Inline with the two calls that change it,
// which the door makes around every byte it queues and in every handler.
struct CpuFlags {
  bool Interrupt = true;
};
extern CpuFlags Cpu;

// CLI; a checkpoint
[[gnu::always_inline]] inline void DisableInterrupts() {
  Checkpoint();
  Cpu.Interrupt = false;
}
// STI; delivers what is pending; a checkpoint
[[gnu::always_inline]] inline void EnableInterrupts() {
  Cpu.Interrupt = true;
  // A checkpoint already due looks at the 8259 anyway.
  if (Checkpoints.Left > 0 && MasterPic.Requested()) NoteInterruptInQuietRun();
  Checkpoint();
}
inline bool InterruptsEnabled() {
  return Cpu.Interrupt;
}

InterruptHandler GetInterruptVector(uint8_t vector);
void SetInterruptVector(uint8_t vector, InterruptHandler handler);

// Delivers pending requests (called by Checkpoint with the flag set and a
// request the 8259 gives). Returns whether one is still deliverable, which
// only a run that reached its bound leaves.
bool DeliverInterrupts();

// How many handlers are running now (0 in the main flow), and how many
// interrupts have been delivered since start (the 1-ms wait watches it).
int InterruptHandlerDepth();
uint64_t InterruptsDelivered();

// Back to the power-on state: flag set, every vector the default handler
// (which does nothing but its end-of-interrupt), 8259 in the BIOS start state.
void ResetInterrupts();
