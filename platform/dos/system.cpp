// Date, time of day and version.
#include "platform/dos/system.h"

#include "platform/pc/checkpoint.h"
#include "platform/pc/clock.h"

namespace {

uint8_t VersionMajor = 5;

}  // namespace

DosDate DosGetDate() {
  Checkpoint();
  ClockReading now = ClockNow();
  return DosDate{now.Year, now.Month, now.Day, now.DayOfWeek};
}

DosTime DosGetTime() {
  Checkpoint();
  ClockReading now = ClockNow();
  return DosTime{now.Hour, now.Minute, now.Second, now.Hundredths};
}

uint8_t DosVersionMajor() {
  return VersionMajor;
}

void SetDosVersion(uint8_t major) {
  VersionMajor = major;
}
