#pragma once
// The machine's clock: real by default (the host's local time of day and
// date), or virtual, in which no real time passes and time moves only while
// the program waits (a 1-ms wait moves it 1 ms; an idle pump by a small step).
#include <cstdint>

struct ClockReading {
  int Year, Month, Day, DayOfWeek;  // DayOfWeek 0 = Sunday
  int Hour, Minute, Second, Hundredths;
};

// Switch to the virtual clock, starting at the given time of day and date.
void UseVirtualClock(int startSecondOfDay, int year, int month, int day);
bool ClockIsVirtual();

// Milliseconds since the machine started; monotonic, on either clock.
int64_t ClockMillis();
// ClockMillis as it was last read, without reading the clock: the host pump
// reads it at every round, so this is behind by no more than a pump's
// interval. For stamps that need no better (a byte's send time for a guard
// time of a second), on paths too busy to read the clock at every byte.
int64_t ClockMillisLastRead();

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
