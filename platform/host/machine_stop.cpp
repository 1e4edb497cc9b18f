// A noted request to end the run, carried out by the pump.
#include "platform/host/machine_stop.h"

#include <cstdio>

#include "platform/dos/exit.h"
#include "platform/pc/checkpoint.h"
#include "platform/pc/interrupts.h"

namespace {

bool StopRequested = false;
bool StepInstalled = false;
bool Stopping = false;
int StopCode = 0;
std::string StopMessage;

void MachineStopStep() {
  if (StopRequested && !HostPumpBusy() && InterruptHandlerDepth() == 0) CarryOutMachineStop();
}

}  // namespace

void RequestMachineStop(const std::string& message, int exitCode) {
  // The first reason stands: a second signal during the exit chain must not
  // cut the chain short or change the code.
  if (StopRequested || Stopping) return;
  StopRequested = true;
  StopCode = exitCode;
  StopMessage = message;
}

void CarryOutMachineStop() {
  if (!StopRequested) return;
  StopRequested = false;
  Stopping = true;
  if (!StopMessage.empty()) {
    std::fprintf(stderr, "%s\n", StopMessage.c_str());
    std::fflush(stderr);
  }
  ExitWithCode(StopCode);
}

void InstallMachineStopStep() {
  AddDeviceStep(MachineStopStep);
  StepInstalled = true;
}

bool MachineStopStepInstalled() {
  return StepInstalled;
}
