// The DOS ANSI driver: every byte through character output onto a fresh
// screen, then the screen as text.
#include <cstddef>
#include <cstdint>

#include "platform/console/dos_output.h"
#include "platform/console/screen.h"
#include "platform/console/screen_text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ResetScreen();
  for (size_t i = 0; i < size; ++i) DosCharOut(data[i]);
  if (Screen.CursorX < 1 || Screen.CursorX > ScreenColumns || Screen.CursorY < 1 ||
      Screen.CursorY > ScreenRows) {
    __builtin_trap();
  }
  ScreenText();
  ResetScreen();
  return 0;
}
