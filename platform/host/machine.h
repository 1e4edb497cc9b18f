#pragma once
// Building the machine from the machine options: the clock, the drives,
// DOS version, heap, adapter, console, COM lines, scripts, signals; then the
// door's own parameters are what follows.

// The door's own names of the files that machine options stand in for, in
// the node folder.
struct DoorFileNames {
  const char* Questions;        // --questions, --data
  const char* Limits;           // --data
  const char* DoorInformation;  // --dropfile
};

// Returns true when the door may start; false with the process's exit code
// in exitCode (--help and --version give 0, a bad option MachineErrorExit).
bool StartMachine(int argc, char** argv, const DoorFileNames& names, int& exitCode);
