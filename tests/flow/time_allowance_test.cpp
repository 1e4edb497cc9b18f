#include <gtest/gtest.h>

#include <string>

#include "base/door_clock.h"
#include "base/door_state.h"
#include "flow/time_allowance.h"
#include "game/door_files.h"
#include "game/time_report.h"
#include "node_fixture.h"
#include "platform/console/screen.h"
#include "platform/console/screen_text.h"
#include "platform/dos/exit.h"
#include "platform/pc/clock.h"

namespace {

constexpr int Hms(int h, int m, int s) {
  return h * 3600 + m * 60 + s;
}

// Starts the virtual clock at `start` and lets it run to `now`.
void ClockFromTo(int start, int now) {
  UseVirtualClock(start, 2026, 12, 22);
  DoorState.StartTime = SecondsOfDayNow();
  int64_t span = now - start;
  if (span < 0) span += 86400;
  ClockAdvance(span * 1000);
}

TEST(TimeAllowance, SecondsOfDayFromTheClock) {
  NodeFixture node;
  UseVirtualClock(Hms(10, 17, 59), 2026, 12, 22);
  EXPECT_EQ(SecondsOfDayNow(), Hms(10, 17, 59));
  ClockAdvance(999);
  EXPECT_EQ(SecondsOfDayNow(), Hms(10, 17, 59));  // hundredths dropped
}

TEST(TimeAllowance, AcrossMidnight) {
  NodeFixture node;
  ClockFromTo(Hms(23, 59, 30), Hms(0, 0, 45));
  EXPECT_EQ(ElapsedSeconds(DoorState.StartTime), 75);
  EXPECT_EQ(ElapsedMinutes(), 1);
  // The longest span the clock can tell: a day less a second.
  ClockFromTo(Hms(10, 0, 0), Hms(9, 59, 59));
  EXPECT_EQ(ElapsedSeconds(DoorState.StartTime), 86399);
}

TEST(TimeAllowance, OutOfTimeAtTwoMinutesLeft) {
  NodeFixture node;
  DoorState.MinutesAllowed = 20;
  ClockFromTo(Hms(10, 0, 0), Hms(10, 17, 59));
  EXPECT_EQ(MinutesLeft(), 3);
  ClockAdvance(1000);
  EXPECT_EQ(MinutesLeft(), 2);
  DoorState.MinutesAllowed = -5;
  EXPECT_EQ(MinutesLeft(), -23);
}

TEST(TimeAllowance, TimeReportLine) {
  const struct {
    int Played;
    const char* Line;
  } cases[] = {
      {1, "You have been playing 1 minute with 19 remaining."},
      {0, "You have been playing 0 minutes with 20 remaining."},
      {2, "You have been playing 2 minutes with 18 remaining."},
      {25, "You have been playing 25 minutes with -5 remaining."},
  };
  for (const auto& c : cases) {
    NodeFixture node;
    DoorState.MinutesAllowed = 20;
    ClockFromTo(Hms(12, 0, 0), Hms(12, c.Played, 30));
    ShowTimeReport();
    EXPECT_EQ(ScreenText().substr(0, ScreenText().find('\n')), c.Line);
  }
}

struct LimitsCase {
  const char* Name;
  std::string Limits;  // empty: no limits file
  int16_t Minutes;     // MinutesAllowed afterwards; it starts at 25
};

const LimitsCase LimitsCases[] = {
    {"plain line", DosLines({"10,30"}), 30},
    {"spaces around and after the comma", DosLines({"  10, 30  "}), 30},
    {"space before the comma", DosLines({"10 ,30"}), 25},
    {"bad minutes, then a good line", DosLines({"10,abc", "10,45"}), 45},
    {"first good line wins", DosLines({"10,30", "10,40"}), 30},
    {"other level", DosLines({"100,30", "1,5"}), 25},
    {"no comma", DosLines({"10", "1030"}), 25},
    {"empty level", DosLines({",30"}), 25},
    {"zero minutes", DosLines({"10,0"}), 0},
    {"negative minutes", DosLines({"10,-3"}), -3},
    {"level in low 16 bits", DosLines({"65546,12"}), 12},
    {"hexadecimal", DosLines({"$A,$1E"}), 30},
    {"last line without line end", "5,1\r\n10,33", 33},
    {"no limits file", "", 25},
    {"second comma belongs to minutes", DosLines({"10,30,", "10,31"}), 31},
};

TEST(LookUpTimeLimit, Cases) {
  for (const LimitsCase& c : LimitsCases) {
    NodeFixture node;
    if (!c.Limits.empty()) node.Write("QUORIXTG.LMT", c.Limits);
    BindSharedTextFile(LimitsFile, "QUORIXTG.LMT");
    DoorState.SecurityLevel = 10;
    DoorState.MinutesAllowed = 25;
    LookUpTimeLimit();
    EXPECT_EQ(DoorState.MinutesAllowed, c.Minutes) << c.Name;
    EXPECT_EQ(LimitsFile.Mode, TextFileMode::Closed) << c.Name;
  }
}

}  // namespace
