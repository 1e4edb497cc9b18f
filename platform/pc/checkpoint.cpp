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

struct CheckpointState {
  HostPumpProc Pump = nullptr;
  HostSendProc Send = nullptr;
  DeviceStep Steps[MaxDeviceSteps] = {};
  int StepCount = 0;
  bool EverySteps = false;  // a step that runs at every checkpoint is registered
  bool DevicesDue = true;
  uint64_t Progress = 0;
  int IdleRun = 0;
  int SincePump = 0;
  // SincePump at which the pump's cadence is next looked at: the count on
  // the virtual clock, the next clock read on the real one.
  int NextPumpLook = ClockReadEveryCheckpoints;
  RealClock::time_point LastPump{};
  bool InPump = false;
  // Checkpoints.Left as last set: the difference is the checkpoints that
  // have only counted since, not yet added to SincePump and IdleRun.
  int LeftSet = 0;
};

CheckpointState State;

// Adds the checkpoints that only counted to the runs they are part of.
void CountQuietOnes() {
  const int quiet = State.LeftSet - Checkpoints.Left;
  State.SincePump += quiet;
  State.IdleRun += quiet;
  State.LeftSet = Checkpoints.Left;
}

// The next checkpoint does the whole work.
void DueNow() {
  CountQuietOnes();
  Checkpoints.Left = State.LeftSet = 0;
}

// How many checkpoints from now the next may have something due: each one
// before it would only add to SincePump and IdleRun. Inside a handler no
// pump can run, so only a device or a request can be due; and a handler
// about to be delivered runs with the flag clear, which EnableInterrupts
// sets again only with a note of any request it lets through.
void SetQuietRun(bool delivering = false) {
  CountQuietOnes();
  const bool requestDue = !delivering && InterruptsEnabled() && MasterPic.Requested();
  int quiet = 0;
  if (!State.DevicesDue && !State.EverySteps && !State.InPump && !requestDue) {
    if (delivering || InterruptHandlerDepth() > 0) {
      quiet = HandlerQuietRun;
    } else {
      quiet = std::min(State.NextPumpLook - State.SincePump - 1, IdleCheckpointRun - State.IdleRun);
      if (quiet < 0) quiet = 0;
    }
  }
  Checkpoints.Left = State.LeftSet = quiet + 1;
}

bool RunPump(int maxBlockMs) {
  if (!State.Pump || State.InPump || InterruptHandlerDepth() > 0) return false;
  DueNow();
  State.InPump = true;
  bool happened = State.Pump(maxBlockMs);
  State.InPump = false;
  State.SincePump = 0;
  State.NextPumpLook = ClockReadEveryCheckpoints;
  // The host's lines may have something new for their devices.
  State.DevicesDue = true;
  if (!ClockIsVirtual()) State.LastPump = RealClock::now();
  if (happened) NoteProgress();
  return true;
}

// Looked at only when SincePump reaches NextPumpLook.
bool PumpIsDue() {
  if (ClockIsVirtual()) {
    State.NextPumpLook = PumpEveryCheckpoints;
    return State.SincePump >= PumpEveryCheckpoints;
  }
  if (State.SincePump >= PumpEveryCheckpointsRealClock) return true;
  State.NextPumpLook = State.SincePump + ClockReadEveryCheckpoints;
  return RealClock::now() - State.LastPump >= PumpEveryRealTime;
}

void StepDevices() {
  const bool due = State.DevicesDue;
  State.DevicesDue = false;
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
  if (!whenDue) State.EverySteps = true;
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

void NoteDeviceDue() {
  State.DevicesDue = true;
  DueNow();
}

void NoteInterruptMayBeDue() {
  // Only a request the 8259 would give now, with the flag set, gives the
  // next checkpoint something to deliver; any other change (an EOI with
  // nothing behind it, the flag set with no request) leaves the quiet run
  // as it was, and a request the flag holds back is looked for when the
  // flag is set.
  if (InterruptsEnabled() && MasterPic.Requested()) DueNow();
}

CheckpointCounter Checkpoints;

void CheckpointDue() {
  // This one is not among those that only counted.
  ++Checkpoints.Left;
  DueNow();
  // The host's own work may touch the machine; the lines it is serving must
  // not be stepped, nor the door's handlers run, from inside it.
  if (State.InPump) return;
  uint64_t progressBefore = State.Progress;

  if (State.DevicesDue || State.EverySteps) StepDevices();

  ++State.SincePump;
  if (State.IdleRun >= IdleCheckpointRun) {
    if (RunPump(ClockIsVirtual() ? IdleVirtualStepMs : IdleBlockMs)) {
      State.IdleRun = 0;
    } else if (!State.Pump && ClockIsVirtual() && InterruptHandlerDepth() == 0) {
      // No host to let the idle time pass: a door waiting on the virtual
      // clock would otherwise wait for ever.
      ClockAdvance(std::min<int64_t>(IdleVirtualStepMs, ClockMsToNextSecond()));
      State.IdleRun = 0;
    }
  } else if (State.SincePump >= State.NextPumpLook && PumpIsDue()) {
    RunPump(0);
  }
  if (InterruptsEnabled() && MasterPic.Requested()) {
    SetQuietRun(true);
    DeliverInterrupts();
  }

  // Handlers' checkpoints may have only counted.
  CountQuietOnes();
  if (State.Progress == progressBefore) {
    ++State.IdleRun;
  } else {
    State.IdleRun = 0;
  }
  SetQuietRun();
}

void CheckpointBeforeHostCall() {
  Checkpoint();
  CountQuietOnes();
  State.IdleRun = 0;
  if (State.Send && !State.InPump && InterruptHandlerDepth() == 0) {
    State.Send();
    NoteDeviceDue();  // a write may have found the caller gone
  }
}

void NoteProgress() {
  CountQuietOnes();
  ++State.Progress;
  State.IdleRun = 0;
}

void NoteWaited() {
  CountQuietOnes();
  State.IdleRun = 0;
}

void KeepAwake() {
  CountQuietOnes();
  State.IdleRun = 0;
}

uint64_t CheckpointCount() {
  return Checkpoints.Count;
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
