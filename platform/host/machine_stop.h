#pragma once
// Ending the run from inside the host pump (a script step that waited too
// long, a signal): the request is noted where it arises and carried out by
// the pump once no agent is in the middle of its work, so the exit chain
// runs with every agent in a sound state and the pump free to move bytes.
#include <string>

// message (one line, may be empty) goes to standard error first.
void RequestMachineStop(const std::string& message, int exitCode);
// Carry out a noted request (does not return when there is one).
void CarryOutMachineStop();
