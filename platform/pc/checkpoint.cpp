#include "platform/pc/checkpoint.h"

#include <chrono>

#include "platform/pc/clock.h"
#include "platform/pc/interrupts.h"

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

using RealClock = std::chrono::steady_clock;

struct CheckpointState {
  HostPumpProc Pump = nullptr;
  HostSendProc Send = nullptr;
  DeviceStepProc Steps[MaxDeviceSteps] = {};
  int StepCount = 0;
  uint64_t Checkpoints = 0;
  uint64_t Progress = 0;
  int IdleRun = 0;
  int SincePump = 0;
  RealClock::time_point LastPump{};
  bool InPump = false;
};

CheckpointState State;

bool RunPump(int maxBlockMs) {
  if (!State.Pump || State.InPump || InterruptHandlerDepth() > 0) return false;
  State.InPump = true;
  bool happened = State.Pump(maxBlockMs);
  State.InPump = false;
  State.SincePump = 0;
  if (!ClockIsVirtual()) State.LastPump = RealClock::now();
  if (happened) NoteProgress();
  return true;
}

bool PumpIsDue() {
  if (ClockIsVirtual()) return State.SincePump >= PumpEveryCheckpoints;
  if (State.SincePump >= PumpEveryCheckpointsRealClock) return true;
  if (State.SincePump % ClockReadEveryCheckpoints != 0) return false;
  return RealClock::now() - State.LastPump >= PumpEveryRealTime;
}

}  // namespace

void SetHostPump(HostPumpProc pump) {
  State.Pump = pump;
}

void SetHostSend(HostSendProc send) {
  State.Send = send;
}

void AddDeviceStep(DeviceStepProc step) {
  if (!step || State.StepCount >= MaxDeviceSteps) return;
  for (int i = 0; i < State.StepCount; ++i) {
    if (State.Steps[i] == step) return;
  }
  State.Steps[State.StepCount++] = step;
}

void Checkpoint() {
  ++State.Checkpoints;
  // The host's own work may touch the machine; the lines it is serving must
  // not be stepped, nor the door's handlers run, from inside it.
  if (State.InPump) return;
  uint64_t progressBefore = State.Progress;

  for (int i = 0; i < State.StepCount; ++i) State.Steps[i]();

  ++State.SincePump;
  if (State.IdleRun >= IdleCheckpointRun) {
    if (RunPump(ClockIsVirtual() ? IdleVirtualStepMs : IdleBlockMs)) {
      State.IdleRun = 0;
    } else if (!State.Pump && ClockIsVirtual() && InterruptHandlerDepth() == 0) {
      // No host to let the idle time pass: a door waiting on the virtual
      // clock would otherwise wait for ever.
      ClockAdvance(IdleVirtualStepMs);
      State.IdleRun = 0;
    }
  } else if (PumpIsDue()) {
    RunPump(0);
  }
  DeliverInterrupts();

  if (State.Progress == progressBefore) {
    ++State.IdleRun;
  } else {
    State.IdleRun = 0;
  }
}

void CheckpointBeforeHostCall() {
  Checkpoint();
  State.IdleRun = 0;
  if (State.Send && !State.InPump && InterruptHandlerDepth() == 0) State.Send();
}

void NoteProgress() {
  ++State.Progress;
  State.IdleRun = 0;
}

void NoteWaited() {
  State.IdleRun = 0;
}

void KeepAwake() {
  State.IdleRun = 0;
}

uint64_t CheckpointCount() {
  return State.Checkpoints;
}
uint64_t ProgressCount() {
  return State.Progress;
}

bool PumpHostNow(int maxBlockMs) {
  return RunPump(maxBlockMs);
}

void ResetCheckpoints() {
  State = CheckpointState{};
}
