#pragma once
// Building the machine from the machine options: the clock, the drives,
// DOS version, heap, adapter, console, COM lines, scripts, signals; then the
// door's own parameters are what follows.

// Returns true when the door may start; false with the process's exit code
// in exitCode (--help and --version give 0, a bad option MachineErrorExit).
bool StartMachine(int argc, char** argv, int& exitCode);
