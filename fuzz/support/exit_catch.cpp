#include "fuzz/support/exit_catch.h"

#include <csetjmp>

#include "platform/dos/exit.h"

namespace {

std::jmp_buf BackToHarness;

[[noreturn]] void ReturnToHarness(int code) {
  // setjmp gives 0 for its first return, so code 0 travels as 256.
  std::longjmp(BackToHarness, code == 0 ? 256 : code);
}

}  // namespace

int RunUntilExit(void (*body)()) {
  SetProcessEnd(ReturnToHarness);
  const int ended = setjmp(BackToHarness);
  if (ended != 0) {
    SetProcessEnd(nullptr);
    return ended == 256 ? 0 : ended;
  }
  body();
  SetProcessEnd(nullptr);
  return -1;
}
