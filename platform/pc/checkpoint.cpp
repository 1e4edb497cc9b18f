#include "platform/pc/checkpoint.h"

#include <algorithm>
#include <chrono>

#include "platform/pc/clock.h"
#include "platform/pc/interrupts.h"
#include "platform/pc/pic8259.h"

namespace {

// The door makes many checkpoints per byte it sends; the host pump makes
// system calls, so it runs only every so many checkpoints or so much time.
// On the real clock the time bound is the one that counts (a screen of
// output makes thousands of checkpoints in a few hundred microseconds); the
// virtual clock counts checkpoints only, so that runs repeat exactly.
constexpr int PumpEveryCheckpoints = 64;
constexpr int PumpEveryCheckpointsRealClock = 1024;
constexpr auto PumpEveryRealTime = std::chrono::microseconds(250);
// A clock read costs about as much as the rest of a checkpoint, and
// checkpoints come far closer together than the real-time bound: the clock
// is read only at every so many, where the bound can have passed.
constexpr int ClockReadEveryCheckpoints = 16;
constexpr int MaxDeviceSteps = 16;
// The quiet run of a handler's checkpoints, when nothing is due: they only
// count, however many a handler makes.
constexpr int HandlerQuietRun = 1 << 20;

using RealClock = std::chrono::steady_clock;

struct DeviceStep {
  DeviceStepProc Proc;
  bool WhenDue;  // runs only while a device has noted itself due
};

// What the next checkpoint has to do besides counting, as bits of one
// word, so that "nothing" is one test.
constexpr uint8_t DueDevices = 1;   // the steps that run when due
constexpr uint8_t DueTransmit = 2;  // the transmit step alone (a byte written to THR)
constexpr uint8_t EverySteps = 4;   // a step that runs at every checkpoint is registered
constexpr uint8_t InPump = 8;       // the host pump runs: steps and handlers wait

struct CheckpointState {
  HostPumpProc Pump = nullptr;
  HostSendProc Send = nullptr;
  DeviceStep Steps[MaxDeviceSteps] = {};
  int StepCount = 0;
  uint8_t Due = DueDevices;
  DeviceStepProc Transmit = nullptr;
  uint8_t TransmitNote = DueDevices;       // what NoteTransmitDue makes due
  DeviceWorkProc WorkAfterPump = nullptr;  // the devices' answer after a pump
  uint64_t Progress = 0;
  // The checkpoint count at which Checkpoints.Left reaches 0 (the next one
  // is due): the count now is Horizon - Left, so a checkpoint that only
  // counts down is counted.
  int64_t Horizon = 0;
  // The runs are kept as the count at their start: the idle run is the
  // checkpoints since IdleSince (those made inside the pump left out), the
  // pump's run those since PumpedAt.
  int64_t IdleSince = 0;
  int64_t PumpedAt = 0;
  // The count at which the pump's cadence is next looked at: its count on
  // the virtual clock, the next clock read on the real one.
  int64_t PumpLookAt = ClockReadEveryCheckpoints;
  RealClock::time_point LastPump{};
};

CheckpointState State;

int64_t CountNow() {
  return State.Horizon - Checkpoints.Left;
}

int64_t SincePump() {
  return CountNow() - State.PumpedAt;
}

// The next checkpoint does the whole work.
void DueNow() {
  State.Horizon -= Checkpoints.Left;
  Checkpoints.Left = 0;
}

// The next checkpoint that may have something due, as a count: those
// before it only count. deliverable: the flag is set and the 8259 would
// give a line (the checkpoint has just looked).
void SetQuietRun(int64_t now, bool deliverable) {
  int64_t due = now + 1;
  if (State.Due == 0 && !deliverable) {
    if (InterruptHandlerDepth() > 0) {
      // No pump runs inside a handler.
      due += HandlerQuietRun;
    } else {
      // The pump's next look, or the end of the idle run.
      due = std::max(due, std::min(State.PumpLookAt, State.IdleSince + IdleCheckpointRun + 1));
    }
  }
  State.Horizon = due - 1;
  Checkpoints.Left = int(due - now - 1);
}

// The quiet run of the handlers about to be delivered: they run with the
// flag clear, which EnableInterrupts sets again only with a note of any
// request it lets through, and no pump runs inside them; so only a device
// can be due.
void SetHandlersQuietRun() {
  const int quiet = State.Due ? 0 : HandlerQuietRun;
  State.Horizon = CountNow() + quiet;
  Checkpoints.Left = quiet;
}

bool RunPump(int maxBlockMs) {
  if (!State.Pump || (State.Due & InPump) || InterruptHandlerDepth() > 0) return false;
  DueNow();
  const int64_t before = CountNow();
  State.Due |= InPump;
  bool happened = State.Pump(maxBlockMs);
  State.Due &= uint8_t(~InPump);
  // The pump's own checkpoints are no part of the idle run.
  State.IdleSince += CountNow() - before;
  State.PumpedAt = CountNow();
  // The virtual clock's cadence is a count alone: nothing to look at before.
  State.PumpLookAt =
      State.PumpedAt + (ClockIsVirtual() ? PumpEveryCheckpoints : ClockReadEveryCheckpoints);
  // The host's lines may have something new for their devices.
  if (!State.WorkAfterPump || State.WorkAfterPump()) State.Due |= DueDevices;
  if (!ClockIsVirtual()) State.LastPump = RealClock::now();
  if (happened) NoteProgress();
  return true;
}

// Looked at only when the count reaches PumpLookAt.
bool PumpIsDue() {
  const int64_t sincePump = SincePump();
  if (ClockIsVirtual()) {
    State.PumpLookAt = State.PumpedAt + PumpEveryCheckpoints;
    return sincePump >= PumpEveryCheckpoints;
  }
  if (sincePump >= PumpEveryCheckpointsRealClock) return true;
  State.PumpLookAt = CountNow() + ClockReadEveryCheckpoints;
  return RealClock::now() - State.LastPump >= PumpEveryRealTime;
}

void StepDevices() {
  // A due transmit step is one of the steps that run when due.
  const bool due = (State.Due & (DueDevices | DueTransmit)) != 0;
  State.Due &= uint8_t(~(DueDevices | DueTransmit));
  for (int i = 0; i < State.StepCount; ++i) {
    if (due || !State.Steps[i].WhenDue) State.Steps[i].Proc();
  }
}

void AddStep(DeviceStepProc step, bool whenDue) {
  if (!step || State.StepCount >= MaxDeviceSteps) return;
  for (int i = 0; i < State.StepCount; ++i) {
    if (State.Steps[i].Proc == step) return;
  }
  State.Steps[State.StepCount++] = {step, whenDue};
  if (!whenDue) State.Due |= EverySteps;
  NoteDeviceDue();
}

}  // namespace

void SetHostPump(HostPumpProc pump) {
  State.Pump = pump;
}

void SetHostSend(HostSendProc send) {
  State.Send = send;
}

void AddDeviceStep(DeviceStepProc step) {
  AddStep(step, false);
}

void AddDeviceStepWhenDue(DeviceStepProc step) {
  AddStep(step, true);
}

void SetTransmitStep(DeviceStepProc step) {
  State.Transmit = step;
  State.TransmitNote = step ? DueTransmit : DueDevices;
}

void SetDeviceWorkAfterPump(DeviceWorkProc work) {
  State.WorkAfterPump = work;
}

void NoteTransmitDue() {
  State.Due |= State.TransmitNote;
  DueNow();
}

void NoteDeviceDue() {
  State.Due |= DueDevices;
  DueNow();
}

void NoteInterruptInQuietRun() {
  // Only a request the 8259 would give now, with the flag set, gives the
  // next checkpoint something to deliver; any other change (an EOI with
  // nothing behind it, the flag set with no request) leaves the quiet run
  // as it was, and a request the flag holds back is looked for when the
  // flag is set.
  if (InterruptsEnabled() && MasterPic.Requested()) DueNow();
}

CheckpointCounter Checkpoints;

void CheckpointDue() {
  // The count includes this checkpoint; those after it count from here.
  DueNow();
  uint64_t progressBefore = State.Progress;
  if (const uint8_t due = State.Due; due == DueTransmit) {
    // A byte written to THR and nothing else, the checkpoint of every byte
    // sent: one test.
    State.Due = 0;
    State.Transmit();
  } else if (due) {
    // The host's own work may touch the machine; the lines it is serving
    // must not be stepped, nor the door's handlers run, from inside it.
    if (due & InPump) return;
    // Devices due, or a step for every checkpoint: all the steps run, the
    // transmit step among them.
    if (due & (DueDevices | EverySteps)) StepDevices();
  }

  // The idle run before this checkpoint.
  if (CountNow() - 1 - State.IdleSince >= IdleCheckpointRun) {
    if (RunPump(ClockIsVirtual() ? IdleVirtualStepMs : IdleBlockMs)) {
      State.IdleSince = CountNow() - 1;
    } else if (!State.Pump && ClockIsVirtual() && InterruptHandlerDepth() == 0) {
      // No host to let the idle time pass: a door waiting on the virtual
      // clock would otherwise wait for ever.
      ClockAdvance(std::min<int64_t>(IdleVirtualStepMs, ClockMsToNextSecond()));
      State.IdleSince = CountNow() - 1;
    }
  } else if (CountNow() >= State.PumpLookAt && PumpIsDue()) {
    RunPump(0);
  }
  if (InterruptsEnabled() && MasterPic.Requested()) {
    SetHandlersQuietRun();
    const bool more = DeliverInterrupts();
    // A delivery is progress.
    const int64_t now = CountNow();
    State.IdleSince = now;
    return SetQuietRun(now, more);
  }
  const int64_t now = CountNow();
  if (State.Progress != progressBefore) State.IdleSince = now;
  SetQuietRun(now, false);
}

void CheckpointBeforeHostCall() {
  Checkpoint();
  State.IdleSince = CountNow();
  if (State.Send && !(State.Due & InPump) && InterruptHandlerDepth() == 0) {
    State.Send();
    NoteDeviceDue();  // a write may have found the caller gone
  }
}

void NoteProgress() {
  ++State.Progress;
  State.IdleSince = CountNow();
}

void NoteWaited() {
  State.IdleSince = CountNow();
}

void KeepAwake() {
  State.IdleSince = CountNow();
}

uint64_t CheckpointCount() {
  return uint64_t(CountNow());
}
uint64_t ProgressCount() {
  return State.Progress;
}

bool PumpHostNow(int maxBlockMs) {
  return RunPump(maxBlockMs);
}

void ResetCheckpoints() {
  State = CheckpointState{};
  Checkpoints = CheckpointCounter{};
}
