#pragma once
// The clock in whole seconds and the caller's minutes: what every part of the
// door reads of the time.
#include <cstdint>

#include "base/door_state.h"

SecondsOfDay SecondsOfDayNow();
int32_t ElapsedSeconds(SecondsOfDay since);
int16_t ElapsedMinutes();
int16_t MinutesLeft();
// The game stops for a caller with this many minutes left or fewer.
constexpr int16_t MinutesLeftToStop = 2;
// True when the caller's time is so short the game stops.
bool TimeRunsShort();
