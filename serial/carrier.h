#pragma once
// Carrier watch and hang-up on the door's port.
#include <cstdint>

#include "base/short_text.h"

extern const ShortText<3> HangUpEscape;  // 01h 01h 01h

bool CarrierPresent();
// True; a remote caller whose carrier is gone ends the program (exit code 0).
bool CheckCarrier();
void HangUp();
void WaitSeconds(double span);
void SendText(const ShortText<255>& text);
// One byte into the door's port's output ring, retried while the ring is
// full for up to 10 seconds of the clock; false when it was dropped.
bool SendByte(uint8_t ch);
void SendLine(const ShortText<255>& text);
// One received byte of the door's port; a value other than '0' when none.
uint8_t ReadReceived();
