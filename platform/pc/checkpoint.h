#pragma once
// The machine runs on one thread. Every call the door makes into the
// platform (port in and out, interrupt flag changes, the 1-ms wait, keyboard
// tests and reads, clock reads, DOS calls) runs Checkpoint(): it pumps the
// host without blocking, steps the device models and, when the interrupt
// flag is set, delivers pending requests to the installed handlers.
#include <cstdint>

// The host side of the machine (lines, local terminal, scripts). Pumped at
// every checkpoint with maxBlockMs 0; after a run of checkpoints in which
// nothing happened it is pumped with a small allowance, during which it may
// block in poll() (real clock) or let virtual time pass (virtual clock).
// Returns true when anything happened (a byte moved, a key arrived).
using HostPumpProc = bool (*)(int maxBlockMs);
void SetHostPump(HostPumpProc pump);

// The host's way to send at once what its lines hold for the caller,
// without reading or waiting (see CheckpointBeforeHostCall).
using HostSendProc = void (*)();
void SetHostSend(HostSendProc send);

// Device models that need stepping at each checkpoint register here (the
// order of registration is the order of stepping).
using DeviceStepProc = void (*)();
void AddDeviceStep(DeviceStepProc step);
// A device that knows when it has work (the UARTs, the machine's stop)
// registers here instead: its step runs only at a checkpoint after
// NoteDeviceDue, and after every host pump (the host's lines may have
// changed; but see SetDeviceWorkAfterPump). A step that leaves work undone
// notes itself due again. So a checkpoint with nothing to do steps nothing.
void AddDeviceStepWhenDue(DeviceStepProc step);
void NoteDeviceDue();
// One of the steps above moves a byte written for the line (the UARTs'):
// a write that gives only that step work notes it alone, and a checkpoint
// with nothing else due runs only it. Without one set, the note is
// NoteDeviceDue.
void SetTransmitStep(DeviceStepProc step);
void NoteTransmitDue();
// Whether the host's lines gave the devices work in a pump (the UARTs
// answer from the changes their lines tell). With one set, a pump makes the
// steps due only when it answers true; a step that is set due another way
// (a note of its own, as the machine's stop makes) runs as before.
using DeviceWorkProc = bool (*)();
void SetDeviceWorkAfterPump(DeviceWorkProc work);
// The checkpoint's own state that every call touches: how many checkpoints
// only count before the next one that may have something due (a device
// step, a host pump, the idle run's end, an interrupt). Until then a
// checkpoint only counts down, and the ones that did are added to the
// count when it is read; what may make one due sooner (NoteDeviceDue, a
// request at the 8259, the interrupt flag set, progress) brings it
// forward. The due one takes Left below 0: a test of the sign that the
// decrement sets, the cheapest there is.
struct CheckpointCounter {
  int Left = 0;
};
extern CheckpointCounter Checkpoints;

// An interrupt may have become deliverable (a request latched, the mask or
// the in-service bits changed, the interrupt flag set): the next
// checkpoint looks, if the 8259 would now give a line with the flag set. A
// checkpoint already due (a request raised by a step) looks anyway.
void NoteInterruptInQuietRun();
inline void NoteInterruptMayBeDue() {
  if (Checkpoints.Left > 0) NoteInterruptInQuietRun();
}

// The checkpoint with something (maybe) due.
void CheckpointDue();

[[gnu::always_inline]] inline void Checkpoint() {
  if (--Checkpoints.Left >= 0) return;
  CheckpointDue();
}

// The checkpoint of a call that blocks on the host (a DOS file call). A real
// UART goes on sending while the disk works; here the call holds the only
// thread, so what the lines hold for the caller goes out first: a verdict
// leaves before the next question is read, not with the screen after it.
// A file call is the program at work, not waiting: a run of them never
// lets the host block (a top-ten update would otherwise sit out an idle
// bound for nothing).
void CheckpointBeforeHostCall();

// Something moved (a byte through a UART, a key, an interrupt handled): the
// run of idle checkpoints starts again.
void NoteProgress();

// The program has just waited (the 1-ms wait): the host has had its chance
// to block, so the run of idle checkpoints starts again, counting no progress.
void NoteWaited();

// A device has work that only more checkpoints can do (a received byte that
// waits its turn for RBR): the machine must not idle, though nothing moved.
void KeepAwake();

// How many checkpoints in a row with no progress before the host may block.
constexpr int IdleCheckpointRun = 64;
// The longest the host may block in one idle pump on the real clock: three
// BIOS ticks. A key or a caller's byte wakes the poll at once, the agents'
// deadlines bound it, and the host ends it as each second of the time of
// day begins; so the bound only sets how often an idle door wakes for
// nothing.
constexpr int IdleBlockMs = 165;
// The longest step of the virtual clock in one idle pump, as long as the
// real clock's block: the step also ends at the agents' nearest deadline and
// as the time of day's next second begins, so the door's whole-second waits
// end on their second.
constexpr int IdleVirtualStepMs = IdleBlockMs;

// Counts every checkpoint and every progress note since start (for the
// 1-ms wait's "progress" rule and for tests).
uint64_t CheckpointCount();
uint64_t ProgressCount();

// Pump the host now with an allowance of maxBlockMs, outside the usual
// cadence (the 1-ms wait does). False when there is no pump or when called
// from inside the pump or an interrupt handler, which must not re-enter it.
bool PumpHostNow(int maxBlockMs);

// Forget the pump, the device steps and the counts (for tests).
void ResetCheckpoints();
