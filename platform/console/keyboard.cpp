// The BIOS keyboard queue. A PC's buffer is a small ring; when it is full
// the BIOS drops the key and beeps, and so does this one.
#include "platform/console/keyboard.h"

#include "platform/console/screen.h"
#include "platform/pc/checkpoint.h"

namespace {

constexpr int KeyQueueSize = 64;

struct QueuedKey {
  uint8_t Char;
  uint8_t ScanCode;
};

struct KeyboardState {
  QueuedKey Queue[KeyQueueSize];
  int Head = 0;  // next to read
  int Count = 0;
  bool ScanCodeWaiting = false;  // an extended key's 0 has been read, its scan code not yet
  uint8_t PendingScanCode = 0;
  bool CtrlBreak = true;  // on at start, as DOS leaves it
};

KeyboardState Keyboard;

bool AnythingWaiting() {
  return Keyboard.ScanCodeWaiting || Keyboard.Count > 0;
}

}  // namespace

bool KeyPressed() {
  Checkpoint();
  return AnythingWaiting();
}

uint8_t ReadKey() {
  Checkpoint();
  while (!AnythingWaiting()) Checkpoint();
  if (Keyboard.ScanCodeWaiting) {
    Keyboard.ScanCodeWaiting = false;
    return Keyboard.PendingScanCode;
  }
  QueuedKey key = Keyboard.Queue[Keyboard.Head];
  Keyboard.Head = (Keyboard.Head + 1) % KeyQueueSize;
  --Keyboard.Count;
  if (key.Char == 0) {
    Keyboard.ScanCodeWaiting = true;
    Keyboard.PendingScanCode = key.ScanCode;
  }
  return key.Char;
}

void PushKey(uint8_t ch, uint8_t scanCode) {
  if (Keyboard.Count == KeyQueueSize) {
    RingBell();
    return;
  }
  Keyboard.Queue[(Keyboard.Head + Keyboard.Count) % KeyQueueSize] = {ch, scanCode};
  ++Keyboard.Count;
  NoteProgress();
}

void SetCtrlBreak(bool on) {
  Keyboard.CtrlBreak = on;
}
bool CtrlBreakOn() {
  return Keyboard.CtrlBreak;
}

void ResetKeyboard() {
  bool ctrlBreak = Keyboard.CtrlBreak;
  Keyboard = KeyboardState{};
  Keyboard.CtrlBreak = ctrlBreak;
}
