#pragma once
// Ending the program. The exit chain runs at every end: the normal end, an
// exit with a code from anywhere, a fatal run-time I/O failure, SIGTERM and
// SIGHUP. A step is installed at the head, keeping the one before; when it
// runs it puts the one before back, so that it runs next. Each step runs once.
#include <cstdint>

using ExitStep = void (*)();

extern ExitStep ExitChain;  // the head of the chain; nullptr when empty
extern int ExitCode;        // the code the process will end with

// Run the chain, then the machine's own last steps (terminal put back,
// screen file written), then end the process with the code.
[[noreturn]] void ExitWithCode(int code);

// A run-time I/O failure on a file that did open: one line naming the file
// on the local screen, the chain, and the error number as exit code.
[[noreturn]] void FatalIoStop(uint16_t errorNumber, const char* fileName);

// The machine's own last steps after the chain (set by the host).
void SetMachineShutdown(void (*shutdown)());
