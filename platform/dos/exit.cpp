// The exit chain and the end of the process.
#include "platform/dos/exit.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/console/screen.h"
#include "platform/dos/sysop_log.h"

#ifdef QX_COVERAGE
// gcov's writer of the counts, which _Exit would skip.
extern "C" void __gcov_dump(void);
#endif

ExitStep ExitChain = nullptr;
int ExitCode = 0;

namespace {

void (*MachineShutdown)() = nullptr;
ProcessEnd EndProcess = nullptr;

// Steps already taken from the chain: a step put back a second time is not
// run again, so a step that reinstalls itself cannot loop.
constexpr int MaxExitSteps = 64;
ExitStep StepsRun[MaxExitSteps];
int StepsRunCount = 0;
bool ShutdownStarted = false;

bool AlreadyRun(ExitStep step) {
  for (int i = 0; i < StepsRunCount; ++i) {
    if (StepsRun[i] == step) return true;
  }
  return false;
}

}  // namespace

void SetMachineShutdown(void (*shutdown)()) {
  MachineShutdown = shutdown;
}

void SetProcessEnd(ProcessEnd end) {
  EndProcess = end;
}

void ResetExitState() {
  ExitChain = nullptr;
  ExitCode = 0;
  StepsRunCount = 0;
  ShutdownStarted = false;
}

// An exit from inside a step (a carrier lost while the port drains) comes
// back here: the steps already taken are off the chain, so it carries on
// with the rest under the new code. Each nesting takes one step off, so
// the depth is bounded by the chain's length.
[[noreturn]] void ExitWithCode(int code) {
  ExitCode = code;
  while (ExitChain && !ShutdownStarted) {
    ExitStep step = ExitChain;
    ExitChain = nullptr;
    if (AlreadyRun(step)) break;
    if (StepsRunCount < MaxExitSteps) StepsRun[StepsRunCount++] = step;
    step();
  }
  if (!ShutdownStarted) {
    ShutdownStarted = true;
    if (MachineShutdown) MachineShutdown();
  }
  std::fflush(nullptr);
  if (EndProcess) EndProcess(ExitCode);
#ifdef QX_COVERAGE
  __gcov_dump();
#endif
  // _Exit: the static destructors must not run, and nothing may run the
  // chain a second time on the way out.
  std::_Exit(ExitCode);
}

[[noreturn]] void FatalIoStop(uint16_t errorNumber, const char* fileName) {
  std::string line = "I/O error " + std::to_string(errorNumber) + " reading ";
  line += fileName ? fileName : "";
  ConsoleWriteLine(line);
  NoteRunFailure("error: " + line);
  ExitWithCode(errorNumber);
}
