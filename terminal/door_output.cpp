#include "terminal/door_output.h"

#include "base/door_clock.h"
#include "base/door_state.h"
#include "platform/console/dos_output.h"
#include "platform/console/keyboard.h"
#include "platform/console/screen.h"
#include "serial/carrier.h"
#include "serial/interrupt_service.h"
#include "terminal/door_input.h"

namespace {

struct ColourEntry {
  const char* Sequence;  // ESC and the rest: 10 characters
  uint8_t LocalColour;
};

// Codes 1 to 5 are the dark palette locally while the caller sees bright ones.
constexpr ColourEntry ColourTable[8] = {
    {"", 7},
    {"\x1b[34;40;1m", 1},
    {"\x1b[32;40;1m", 2},
    {"\x1b[36;40;1m", 3},
    {"\x1b[31;40;1m", 4},
    {"\x1b[35;40;1m", 5},
    {"\x1b[33;40;1m", 14},
    {"\x1b[37;40;1m", 15},
};
constexpr const char* ResetSequence = "\x1b[00;40m";
constexpr const char* BlinkSequence = "\x1b[5;m";
constexpr uint8_t BlinkAttribute = 128;
constexpr uint8_t LightGrey = 7;

}  // namespace

void WriteInColour(const ShortText<255>& text, ColourCode colour, bool blink) {
  if (!DoorState.AnsiColour || colour == 0 || colour > 7) {
    TextColor(LightGrey);
    DoorWrite(text);
    return;
  }
  TextBackground(0);
  const ColourEntry& entry = ColourTable[colour];
  ShortText<255> coloured(entry.Sequence);
  if (blink) coloured.Append(BlinkSequence);
  coloured.Append(text);
  coloured.Append(ResetSequence);
  TextColor(blink ? uint8_t(entry.LocalColour + BlinkAttribute) : entry.LocalColour);
  DoorWrite(coloured);
}

void WriteLineInColour(const ShortText<255>& text, ColourCode colour, bool blink) {
  WriteInColour(text + "\r\n", colour, blink);
}

void DoorWrite(const ShortText<255>& text) {
  CheckStopKeys();
  if (DoorState.StopOutput) return;
  for (int i = 0; i < text.Length; ++i) {
    if (DoorState.IsRemote) {
      CheckCarrier();
      SendCharToCaller(text[i]);
    }
    EchoLocal(text[i]);
  }
}

void DoorWriteLine(const ShortText<255>& text) {
  DoorWrite(text + "\r\n");
}

void DoorNewLine() {
  DoorWrite("\r\n");
}

void CheckStopKeys() {
  bool taken = false;
  uint8_t key = 0;
  if (DoorState.IsRemote && InputWaiting()) {
    key = TakeKey();
    taken = true;
  } else if (KeyPressed()) {
    // Only the first byte: an extended key leaves its scan code waiting.
    key = ReadKey();
    taken = true;
  }
  if (taken && (key == 0x03 || key == 0x0B || key == ' ')) DoorState.StopOutput = true;
}

void ResumeOutput() {
  DoorState.StopOutput = false;
}

void SendCharToCaller(uint8_t ch) {
  if (!DoorState.IsRemote) return;
  SendByte(ch);
}

void EchoLocal(uint8_t ch) {
  // DOS's own line feed on the screen's bottom row scrolls all 25 rows. While
  // the status row is kept (the window ends above it), the console scrolls the
  // window itself and DOS's line feed then only moves the cursor down a row.
  // Without the status row the whole screen is the output area and DOS's
  // scrolling is the right one.
  const int bottom = Screen.WindowBottom;
  if (ch == '\n' && bottom < ScreenRows && Screen.CursorY == bottom && bottom > Screen.WindowTop) {
    ConsoleWrite("\r\n", 2);
    GotoXY(WhereX(), bottom - Screen.WindowTop);
  }
  DosCharOut(ch);
}
