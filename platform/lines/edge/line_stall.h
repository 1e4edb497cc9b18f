#pragma once
// How long a host line's output has stood full with nobody taking a byte:
// past the stall limit the caller is as good as gone.
#include <cstdint>
#include <string>

struct LineStall {
  // Nobody has taken a byte for this long: the line is dead.
  int64_t LimitMs = 60000;
  int64_t FullSinceMs = -1;

  // The far side took bytes: the wait starts afresh.
  void Moved() { FullSinceMs = -1; }
  // Whether output that is full (or not) has now stood for the limit.
  bool Stalled(bool full, int64_t nowMs) {
    if (!full) {
      FullSinceMs = -1;
      return false;
    }
    if (FullSinceMs < 0) FullSinceMs = nowMs;
    return nowMs - FullSinceMs >= LimitMs;
  }
  // The sysop's log's words for a line that stalled.
  std::string Why() const {
    const std::string span = LimitMs % 1000 == 0 ? std::to_string(LimitMs / 1000) + " s"
                                                 : std::to_string(LimitMs) + " ms";
    return "the caller took no output for " + span + " (the stall bound)";
  }
  // When the line will count as stalled if nothing moves; -1 when it is not full.
  int64_t DeadlineMs() const { return FullSinceMs < 0 ? -1 : FullSinceMs + LimitMs; }
};
