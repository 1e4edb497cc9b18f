#pragma once
// DOS services for the date, the time of day and the version.
#include <cstdint>

struct DosDate {
  int Year, Month, Day, DayOfWeek;
};
struct DosTime {
  int Hour, Minute, Second, Hundredths;
};

DosDate DosGetDate();  // a checkpoint
DosTime DosGetTime();  // a checkpoint

// Major version (service 30h, AL). A machine setting, default 5.
uint8_t DosVersionMajor();
void SetDosVersion(uint8_t major);
