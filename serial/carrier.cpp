#include "serial/carrier.h"

#include "base/door_clock.h"
#include "base/door_state.h"
#include "platform/dos/exit.h"
#include "platform/dos/sysop_log.h"
#include "platform/pc/delay.h"
#include "platform/pc/io_bus.h"
#include "serial/interrupt_service.h"
#include "serial/port_table.h"
#include "serial/uart_registers.h"

const ShortText<3> HangUpEscape("\x01\x01\x01");

namespace {

constexpr double GuardBeforeEscape = 2.0;
constexpr int32_t ReplyWaitSeconds = 2;
constexpr double ReplyPoll = 0.8;
constexpr double WaitAfterCommand = 0.3;
constexpr int32_t CharacterBoundSeconds = 10;
constexpr int HangUpTries = 2;
constexpr uint8_t NoByte = 0xFF;

bool DoorPortValid() {
  return DoorState.ComPort >= 1 && DoorState.ComPort <= 4;
}

}  // namespace

bool CarrierPresent() {
  if (!DoorPortValid()) return false;
  return (PortIn(ComBase[DoorState.ComPort] + UartMsr) & MsrDcd) != 0;
}

bool CheckCarrier() {
  if (DoorState.IsRemote && !CarrierPresent()) {
    NoteCarrierLost(DoorState.ComPort);
    ExitWithCode(0);
  }
  return true;
}

void WaitSeconds(double span) {
  SecondsOfDay t0 = SecondsOfDayNow();
  // Each turn waits a millisecond, so the wait costs no processor and the
  // virtual clock moves.
  while (double(ElapsedSeconds(t0)) < span) WaitOneMillisecond();
}

void SendText(const ShortText<255>& text) {
  // A port that is not open takes nothing; retrying would only spin.
  if (!DoorPortValid() || !PortTable[DoorState.ComPort].IsOpen) return;
  for (int i = 0; i < text.Length; ++i) SendByte(text[i]);
}

bool SendByte(uint8_t ch) {
  // The clock is read only when the ring is full.
  if (PutByte(DoorState.ComPort, ch)) return true;
  const SecondsOfDay start = SecondsOfDayNow();
  while (!PutByte(DoorState.ComPort, ch)) {
    if (ElapsedSeconds(start) > CharacterBoundSeconds) return false;
  }
  return true;
}

void SendLine(const ShortText<255>& text) {
  ShortText<255> line(text);
  line.Append('\r');
  SendText(line);
}

uint8_t ReadReceived() {
  uint8_t b = NoByte;
  if (InputWaiting()) GetByte(DoorState.ComPort, b);
  return b;
}

void HangUp() {
  if (!DoorPortValid()) return;
  uint16_t port = DoorState.ComPort;
  // The wait ends when the interrupt service takes nothing for StallCount
  // milliseconds in a row (output held, or a line that takes no bytes), so
  // a hang-up never hangs.
  DrainOutput(PortTable[port]);
  StopRemote(port);
  int tries = 0;
  while (tries < HangUpTries && CarrierPresent()) {
    WaitSeconds(GuardBeforeEscape);
    FlushInput(port);
    SendText(HangUpEscape);
    SecondsOfDay t0 = SecondsOfDayNow();
    for (;;) {
      if (ReadReceived() == '0') break;
      if (ElapsedSeconds(t0) < ReplyWaitSeconds) {
        WaitSeconds(ReplyPoll);
      } else {
        break;
      }
    }
    SendLine("ATH");
    tries += 1;
    WaitSeconds(WaitAfterCommand);
  }
}
