#pragma once
// The machine's clock: real by default (the host's local time of day and
// date), or virtual, in which no real time passes and time moves only while
// the program waits (a 1-ms wait moves it 1 ms; an idle pump by a small step).
#include <cstdint>

struct ClockReading {
  int Year, Month, Day, DayOfWeek;  // DayOfWeek 0 = Sunday
  int Hour, Minute, Second, Hundredths;
};

// What every reader of the clock looks at first, kept where a look is an
// inline load (the host pump and a line's every byte look): whether the
// clock is virtual, and ClockMillis as last read (on the virtual clock, the
// clock's time itself).
struct ClockLook {
  bool Virtual = false;
  int64_t LastMs = 0;
};
extern ClockLook ClockLooks;

// Switch to the virtual clock, starting at the given time of day and date.
void UseVirtualClock(int startSecondOfDay, int year, int month, int day);
inline bool ClockIsVirtual() {
  return ClockLooks.Virtual;
}

// ClockMillis on the real clock: reads it.
int64_t ClockMillisReal();
// Milliseconds since the machine started; monotonic, on either clock.
inline int64_t ClockMillis() {
  return ClockLooks.Virtual ? ClockLooks.LastMs : ClockMillisReal();
}
// ClockMillis as it was last read, without reading the clock: the host pump
// reads it at every round, so this is behind by no more than a pump's
// interval. For stamps that need no better (a byte's send time for a guard
// time of a second), on paths too busy to read the clock at every byte.
inline int64_t ClockMillisLastRead() {
  return ClockLooks.LastMs;
}

// Milliseconds of real time since the machine started, on either clock.
// A wait for another process is bounded by it: that process runs in real
// time, whatever the machine's clock.
int64_t RealMillis();

// Virtual clock: let ms of clock time pass. Real clock: no effect.
void ClockAdvance(int64_t ms);

// Milliseconds until the time of day's next whole second has begun (on the
// real clock a millisecond past it).
int64_t ClockMsToNextSecond();

// The local date and time of day now.
ClockReading ClockNow();

// Back to the real clock from the start (for tests).
void ResetClock();
