#pragma once
// The pace flag: bytes go to the caller at the rate the UART's divisor and
// line control set, as on a real modem line.
#include <algorithm>
#include <cstdint>

#include "platform/pc/uart8250.h"

struct LinePace {
  bool On = false;

  // The UART's divisor and LCR: one character's time on the wire.
  void SetFraming(uint16_t divisor, uint8_t lcr) { ByteUs = CharacterTimeUs(divisor, lcr); }
  int64_t ByteTimeUs() const { return ByteUs; }
  // May a byte go at clock time nowMs?
  bool Ready(int64_t nowMs) {
    Waiting = On && nowMs * 1000 < NextUs;
    return !Waiting;
  }
  // A byte went at nowMs. A late checkpoint may catch up by at most a
  // millisecond's worth.
  void Sent(int64_t nowMs) {
    if (On) NextUs = std::max(NextUs, nowMs * 1000 - 1000) + ByteUs;
  }
  // When the byte that waits may go; -1 when none waits.
  int64_t DeadlineMs() const { return Waiting ? (NextUs + 999) / 1000 : -1; }

 private:
  // Until the UART sets its framing: divisor 12, eight data bits, no
  // parity, one stop bit.
  int64_t ByteUs = CharacterTimeUs(12, 0x03);
  int64_t NextUs = 0;
  bool Waiting = false;
};
