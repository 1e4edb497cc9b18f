#include "base/door_clock.h"

#include "platform/dos/system.h"

namespace {

constexpr int32_t SecondsPerDay = 86400;

}  // namespace

SecondsOfDay SecondsOfDayNow() {
  DosTime now = DosGetTime();
  return now.Hour * 3600 + now.Minute * 60 + now.Second;
}

int32_t ElapsedSeconds(SecondsOfDay since) {
  int32_t elapsed = SecondsOfDayNow() - since;
  if (elapsed < 0) elapsed += SecondsPerDay;
  return elapsed;
}

int16_t ElapsedMinutes() {
  return static_cast<int16_t>(ElapsedSeconds(DoorState.StartTime) / 60);
}

int16_t MinutesLeft() {
  return static_cast<int16_t>(DoorState.MinutesAllowed - ElapsedMinutes());
}

bool TimeRunsShort() {
  return MinutesLeft() <= MinutesLeftToStop;
}
