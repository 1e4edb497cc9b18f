#pragma once
// The clock in whole seconds, the caller's time allowance and the limits file.
#include <cstdint>

#include "flow/door_state.h"

// The limits file, where LookUpTimeLimit finds the caller's minutes.
constexpr const char* LimitsFileName = "QUORIXTG.LMT";

SecondsOfDay SecondsOfDayNow();
int32_t ElapsedSeconds(SecondsOfDay since);
int16_t ElapsedMinutes();
int16_t MinutesLeft();
// The game stops for a caller with this many minutes left or fewer.
constexpr int16_t MinutesLeftToStop = 2;
// True when the caller's time is so short the game stops.
bool TimeRunsShort();
void LookUpTimeLimit();
