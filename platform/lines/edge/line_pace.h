#pragma once
// The pace flag: bytes go to the caller at the rate the divisor sets, as on
// a real modem line.
#include <algorithm>
#include <cstdint>

// One byte's time on the wire at 115200/divisor baud, 10 bits a byte.
inline int64_t ByteTimeUs(uint16_t divisor) {
  return static_cast<int64_t>(divisor == 0 ? 65536 : divisor) * 10 * 1000000 / 115200;
}

struct LinePace {
  bool On = false;

  void SetDivisor(uint16_t divisor) { Divisor = divisor; }
  // May a byte go at clock time nowMs?
  bool Ready(int64_t nowMs) {
    Waiting = On && nowMs * 1000 < NextUs;
    return !Waiting;
  }
  // A byte went at nowMs. A late checkpoint may catch up by at most a
  // millisecond's worth.
  void Sent(int64_t nowMs) {
    if (On) NextUs = std::max(NextUs, nowMs * 1000 - 1000) + ByteTimeUs(Divisor);
  }
  // When the byte that waits may go; -1 when none waits.
  int64_t DeadlineMs() const { return Waiting ? (NextUs + 999) / 1000 : -1; }

 private:
  uint16_t Divisor = 12;
  int64_t NextUs = 0;
  bool Waiting = false;
};
