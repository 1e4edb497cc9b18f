#include "terminal/door_input.h"

#include "base/door_state.h"
#include "platform/console/keyboard.h"
#include "platform/dos/exit.h"
#include "platform/dos/sysop_log.h"
#include "serial/carrier.h"
#include "serial/interrupt_service.h"
#include "terminal/door_output.h"

namespace {

constexpr uint8_t ReturnToBbsScan = ScanShiftF1;
constexpr uint8_t HangUpScan = ScanShiftF9;

void SysopKey(uint8_t scanCode) {
  if (scanCode == ReturnToBbsScan) {
    NoteRunEnd("sysop key Shift+F1, back to the BBS");
    if (DoorState.IsRemote) {
      DoorNewLine();
      DoorNewLine();
      DoorWriteLine("Your Sysop is returning you to MORVANE!");
    }
    ExitWithCode(1);
  }
  if (scanCode == HangUpScan && DoorState.IsRemote) {
    NoteRunEnd("sysop key Shift+F9, hang-up");
    DoorNewLine();
    HangUp();
  }
}

}  // namespace

uint8_t TakeKey() {
  if (KeyPressed()) {
    uint8_t ch = ReadKey();
    if (ch != 0) return ch;
    SysopKey(ReadKey());
    return 0;
  }
  // Bytes from the caller are never sysop keys.
  if (DoorState.IsRemote && InputWaiting()) return ReadReceived();
  return 0;
}

uint8_t PollKey() {
  DoorState.LastKey = 0;
  if (KeyPressed()) DoorState.LastKey = TakeKey();
  if (DoorState.IsRemote && InputWaiting()) DoorState.LastKey = TakeKey();
  return DoorState.LastKey;
}

void DiscardPendingKeys() {
  while (KeyPressed()) ReadKey();
  if (DoorState.IsRemote) FlushInput(DoorState.ComPort);
}
