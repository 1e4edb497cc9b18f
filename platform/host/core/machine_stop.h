#pragma once
// Ending the run from inside the host pump (a script step that waited too
// long, a signal): the request is noted where it arises and carried out at
// the door's next checkpoint outside the pump and outside any interrupt
// handler, so that the exit chain runs with the host still pumped and
// interrupts still delivered (the serial driver drains its output then).
#include <string>

// The exit code of a bad machine option and of a script step that waited
// too long: no door end uses it.
constexpr int MachineErrorExit = 125;

// message (one line, may be empty) goes to standard error first.
void RequestMachineStop(const std::string& message, int exitCode);
// Carry out a noted request (does not return when there is one).
void CarryOutMachineStop();

// The checkpoint step that carries requests out (the machine installs it).
// Without it the host pump carries them out itself when it ends.
void InstallMachineStopStep();
bool MachineStopStepInstalled();
