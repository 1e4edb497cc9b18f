// A noted request to end the run, carried out by the pump.
#include "platform/host/core/machine_stop.h"

#include <csignal>
#include <cstdio>

#include "platform/dos/exit.h"
#include "platform/dos/sysop_log.h"
#include "platform/host/core/host_pump.h"
#include "platform/host/core/signals.h"
#include "platform/host/core/sysop_log_file.h"
#include "platform/pc/checkpoint.h"
#include "platform/pc/interrupts.h"

namespace {

bool StopRequested = false;
bool StepInstalled = false;
bool Stopping = false;
int StopCode = 0;
std::string StopMessage;

void MachineStopStep() {
  if (!StopRequested) return;
  if (!HostPumpBusy() && InterruptHandlerDepth() == 0) CarryOutMachineStop();
  NoteDeviceDue();  // inside a handler: at a checkpoint after it
}

// A stop without a message is a signal's.
std::string SignalReason(int exitCode) {
  switch (exitCode - SignalExitBase) {
    case SIGHUP:
      return "signal SIGHUP";
    case SIGINT:
      return "signal SIGINT";
    case SIGTERM:
      return "signal SIGTERM";
    default:
      return "signal " + std::to_string(exitCode - SignalExitBase);
  }
}

}  // namespace

void RequestMachineStop(const std::string& message, int exitCode) {
  // The first reason stands: a second signal during the exit chain must not
  // cut the chain short or change the code.
  if (StopRequested || Stopping) return;
  StopRequested = true;
  StopCode = exitCode;
  StopMessage = message;
  NoteDeviceDue();
}

void CarryOutMachineStop() {
  if (!StopRequested) return;
  StopRequested = false;
  Stopping = true;
  NoteRunFailure(StopMessage.empty() ? SignalReason(StopCode) : ErrorReason(StopMessage));
  if (!StopMessage.empty()) {
    std::fprintf(stderr, "%s\n", StopMessage.c_str());
    std::fflush(stderr);
  }
  ExitWithCode(StopCode);
}

void InstallMachineStopStep() {
  AddDeviceStepWhenDue(MachineStopStep);
  StepInstalled = true;
}

bool MachineStopStepInstalled() {
  return StepInstalled;
}
