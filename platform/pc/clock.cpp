#include "platform/pc/clock.h"

#include <chrono>
#include <ctime>

namespace {

using RealClock = std::chrono::steady_clock;
constexpr int64_t MsPerDay = 86'400'000;

struct ClockState {
  RealClock::time_point RealStart = RealClock::now();
  int64_t VirtualMs = 0;
  int64_t VirtualStartMsOfDay = 0;
  std::chrono::sys_days VirtualStartDay{};
  ClockReading VirtualReading{};
  bool VirtualReadingStale = true;
};

ClockState State;

ClockReading ReadingOf(std::chrono::sys_days day, int64_t msOfDay) {
  std::chrono::year_month_day date{day};
  std::chrono::weekday weekday{day};
  ClockReading r{};
  r.Year = int(date.year());
  r.Month = int(unsigned(date.month()));
  r.Day = int(unsigned(date.day()));
  r.DayOfWeek = int(weekday.c_encoding());
  r.Hour = int(msOfDay / 3'600'000);
  r.Minute = int(msOfDay / 60'000 % 60);
  r.Second = int(msOfDay / 1000 % 60);
  r.Hundredths = int(msOfDay / 10 % 100);
  return r;
}

// The door reads the time of day far more often than the virtual clock
// moves: the reading is worked out again only after the clock has moved.
[[gnu::noinline]] void RefreshVirtualReading() {
  int64_t total = State.VirtualStartMsOfDay + State.VirtualMs;
  State.VirtualReading =
      ReadingOf(State.VirtualStartDay + std::chrono::days(total / MsPerDay), total % MsPerDay);
  State.VirtualReadingStale = false;
}

[[gnu::noinline]] ClockReading RealNow() {
  auto now = std::chrono::system_clock::now();
  std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  // The door reads the time of day in tight loops; the local breakdown
  // changes only with the second, so it is worked out once a second.
  static std::time_t cachedSeconds = -1;
  static std::tm local{};
  if (seconds != cachedSeconds) {
    localtime_r(&seconds, &local);
    cachedSeconds = seconds;
  }
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count();
  ClockReading r{};
  r.Year = local.tm_year + 1900;
  r.Month = local.tm_mon + 1;
  r.Day = local.tm_mday;
  r.DayOfWeek = local.tm_wday;
  r.Hour = local.tm_hour;
  // A leap second reads as the last second of its minute.
  r.Minute = local.tm_min;
  r.Second = local.tm_sec > 59 ? 59 : local.tm_sec;
  r.Hundredths = int(ms % 1000 / 10);
  return r;
}

}  // namespace

ClockLook ClockLooks;

void UseVirtualClock(int startSecondOfDay, int year, int month, int day) {
  if (startSecondOfDay < 0) startSecondOfDay = 0;
  if (startSecondOfDay > 86'399) startSecondOfDay = 86'399;
  // A date the host did not check still gives a real day.
  if (month < 1 || month > 12) month = 1;
  if (day < 1 || day > 31) day = 1;
  ClockLooks.Virtual = true;
  State.VirtualMs = 0;
  ClockLooks.LastMs = 0;
  State.VirtualReadingStale = true;
  State.VirtualStartMsOfDay = int64_t(startSecondOfDay) * 1000;
  State.VirtualStartDay =
      std::chrono::sys_days(std::chrono::year(year) / std::chrono::month(unsigned(month)) /
                            std::chrono::day(unsigned(day)));
}

int64_t ClockMillisReal() {
  ClockLooks.LastMs = RealMillis();
  return ClockLooks.LastMs;
}

int64_t RealMillis() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(RealClock::now() - State.RealStart)
      .count();
}

void ClockAdvance(int64_t ms) {
  if (ClockLooks.Virtual && ms > 0) {
    State.VirtualMs += ms;
    ClockLooks.LastMs = State.VirtualMs;
    State.VirtualReadingStale = true;
  }
}

int64_t ClockMsToNextSecond() {
  if (ClockLooks.Virtual) return 1000 - (State.VirtualStartMsOfDay + State.VirtualMs) % 1000;
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                std::chrono::system_clock::now().time_since_epoch())
                .count();
  return 1000 - ms % 1000 + 1;
}

ClockReading ClockNow() {
  if (!ClockLooks.Virtual) return RealNow();
  if (State.VirtualReadingStale) RefreshVirtualReading();
  return State.VirtualReading;
}

void ResetClock() {
  State = ClockState{};
  ClockLooks = ClockLook{};
}
