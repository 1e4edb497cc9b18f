// The real clock's time of day from CLOCK_REALTIME_COARSE.
#include "platform/host/core/wall_clock.h"

#include <cstdint>
#include <ctime>

#include "platform/pc/clock.h"

namespace {

// A tick longer than this would show in the door's hundredths; the
// precise clock is kept then.
constexpr long LongestTickNs = 10'000'000;

int64_t CoarseWallMs() {
  timespec t{};
  clock_gettime(CLOCK_REALTIME_COARSE, &t);
  return static_cast<int64_t>(t.tv_sec) * 1000 + t.tv_nsec / 1'000'000;
}

}  // namespace

void UseCoarseWallClock() {
  timespec tick{};
  if (clock_getres(CLOCK_REALTIME_COARSE, &tick) != 0 || tick.tv_sec != 0 ||
      tick.tv_nsec > LongestTickNs)
    return;
  SetWallClock(CoarseWallMs, (tick.tv_nsec + 999'999) / 1'000'000);
}
