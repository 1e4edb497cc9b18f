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

// What ends the process once the chain and the machine's steps have run:
// std::_Exit unless a harness that runs the whole door many times in one
// process takes the end itself (it must not return, e.g. a longjmp back to
// the harness; if it does, the process ends as usual). nullptr restores
// the default.
using ProcessEnd = void (*)(int code);
void SetProcessEnd(ProcessEnd end);
// The chain's record of steps run and of the shutdown, as at the start, so
// that such a harness can run the door again.
void ResetExitState();
