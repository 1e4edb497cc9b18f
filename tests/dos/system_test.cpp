// Date, time of day and version from the machine's clock and settings.
#include <gtest/gtest.h>

#include "platform/dos/system.h"
#include "platform/pc/clock.h"

namespace {

TEST(System, DateAndTimeComeFromTheVirtualClock) {
  UseVirtualClock(23 * 3600 + 59 * 60 + 59, 2026, 12, 31);
  DosDate date = DosGetDate();
  DosTime time = DosGetTime();
  EXPECT_EQ(date.Year, 2026);
  EXPECT_EQ(date.Month, 12);
  EXPECT_EQ(date.Day, 31);
  EXPECT_EQ(date.DayOfWeek, 4);
  EXPECT_EQ(time.Hour, 23);
  EXPECT_EQ(time.Minute, 59);
  EXPECT_EQ(time.Second, 59);
  ClockAdvance(1000);
  date = DosGetDate();
  time = DosGetTime();
  EXPECT_EQ(date.Year, 2027) << "midnight moves the date on";
  EXPECT_EQ(date.Day, 1);
  EXPECT_EQ(time.Hour, 0);
  ResetClock();
}

TEST(System, VersionIsASettingThatStartsAtFive) {
  EXPECT_EQ(DosVersionMajor(), 5);
  SetDosVersion(2);
  EXPECT_EQ(DosVersionMajor(), 2);
  SetDosVersion(5);
}

}  // namespace
