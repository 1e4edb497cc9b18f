#include <gtest/gtest.h>

#include <algorithm>

#include "platform/pc/checkpoint.h"
#include "platform/pc/clock.h"
#include "platform/pc/delay.h"
#include "platform/pc/interrupts.h"
#include "platform/pc/machine_reset.h"
#include "platform/pc/pic8259.h"

namespace {

class ClockTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetMachineForTests(); }
  void TearDown() override { ResetMachineForTests(); }
};

TEST_F(ClockTest, VirtualClockStartsWhereToldAndRollsOverAtMidnight) {
  struct Case {
    const char* name;
    int start, year, month, day;
    int64_t advanceMs;
    ClockReading expected;
  } cases[] = {
      {"start", 8 * 3600 + 30 * 60 + 5, 2026, 3, 14, 0, {2026, 3, 14, 6, 8, 30, 5, 0}},
      {"hundredths", 0, 2026, 3, 14, 1234, {2026, 3, 14, 6, 0, 0, 1, 23}},
      {"new year", 86399, 2026, 12, 31, 1000, {2027, 1, 1, 5, 0, 0, 0, 0}},
      {"leap day", 86399, 2028, 2, 28, 1500, {2028, 2, 29, 2, 0, 0, 0, 50}},
      {"two days on", 3600, 2026, 2, 27, 2 * 86'400'000LL, {2026, 3, 1, 0, 1, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    UseVirtualClock(c.start, c.year, c.month, c.day);
    ClockAdvance(c.advanceMs);
    ClockReading r = ClockNow();
    const ClockReading& e = c.expected;
    EXPECT_EQ(r.Year, e.Year) << c.name;
    EXPECT_EQ(r.Month, e.Month) << c.name;
    EXPECT_EQ(r.Day, e.Day) << c.name;
    EXPECT_EQ(r.DayOfWeek, e.DayOfWeek) << c.name;
    EXPECT_EQ(r.Hour, e.Hour) << c.name;
    EXPECT_EQ(r.Minute, e.Minute) << c.name;
    EXPECT_EQ(r.Second, e.Second) << c.name;
    EXPECT_EQ(r.Hundredths, e.Hundredths) << c.name;
    EXPECT_EQ(ClockMillis(), c.advanceMs) << c.name;
  }
}

bool HostThatLetsNoTimePass(int) {
  return false;
}

TEST_F(ClockTest, VirtualTimeMovesOnlyWhenTold) {
  UseVirtualClock(0, 2026, 1, 1);
  SetHostPump(HostThatLetsNoTimePass);
  for (int i = 0; i < 1000; ++i) Checkpoint();
  EXPECT_EQ(ClockMillis(), 0) << "idle time is the host's to let pass";
  ClockAdvance(-5);
  EXPECT_EQ(ClockMillis(), 0) << "time never runs back";
  ResetClock();
  EXPECT_FALSE(ClockIsVirtual());
  int64_t before = ClockMillis();
  ClockAdvance(100000);
  EXPECT_LT(ClockMillis() - before, 100000) << "the real clock ignores advances";
  ClockReading r = ClockNow();
  EXPECT_GE(r.Year, 2000);
  EXPECT_TRUE(r.Month >= 1 && r.Month <= 12 && r.Hundredths >= 0 && r.Hundredths < 100);
}

TEST_F(ClockTest, OneMillisecondWaitOnTheVirtualClock) {
  UseVirtualClock(0, 2026, 1, 1);
  for (int i = 0; i < 1000; ++i) WaitOneMillisecond();
  EXPECT_EQ(ClockMillis(), 1000);
  EXPECT_EQ(ClockNow().Second, 1);
}

void EoiOnly() {
  MasterPic.Write(0x20, 0x20);
}

TEST_F(ClockTest, RealWaitReturnsAtTheFirstInterrupt) {
  SetInterruptVector(0x0C, EoiOnly);
  MasterPic.Write(0x21, 0x00);
  MasterPic.SetLine(4, true);
  uint64_t before = CheckpointCount();
  WaitOneMillisecond();
  EXPECT_EQ(InterruptsDelivered(), 1u);
  EXPECT_EQ(CheckpointCount() - before, 1u) << "returned at the checkpoint that delivered";

  before = CheckpointCount();
  int64_t start = ClockMillis();
  WaitOneMillisecond();
  EXPECT_GE(ClockMillis() - start, 1) << "with nothing delivered it waits the millisecond out";
  EXPECT_GE(CheckpointCount() - before, 2u);
}

// A host that records the longest block it was allowed, and blocks not.
int LongestBlockMs = 0;
bool HostThatRecordsItsBlock(int maxBlockMs) {
  LongestBlockMs = std::max(LongestBlockMs, maxBlockMs);
  return false;
}
int64_t HeldUntil = -1;
int64_t LineHoldsUntil() {
  return HeldUntil;
}

TEST_F(ClockTest, RealWaitSleepsInTheHostWhileALineHoldsTheByte) {
  SetHostPump(HostThatRecordsItsBlock);
  SetTransmitHeldUntil(LineHoldsUntil);
  const struct {
    int64_t HeldForMs;  // -1: nothing held
    bool Longer;
  } cases[] = {{-1, false}, {0, false}, {40, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.HeldForMs);
    LongestBlockMs = 0;
    HeldUntil = c.HeldForMs < 0 ? -1 : ClockMillis() + c.HeldForMs;
    WaitOneMillisecond();
    if (c.Longer)
      EXPECT_GT(LongestBlockMs, 1) << "the wait may sleep until the line lets the byte go";
    else
      EXPECT_LE(LongestBlockMs, 1);
  }
  SetTransmitHeldUntil(nullptr);
}

}  // namespace
