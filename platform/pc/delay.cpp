#include "platform/pc/delay.h"

#include <chrono>
#include <thread>

#include "platform/pc/checkpoint.h"
#include "platform/pc/clock.h"
#include "platform/pc/interrupts.h"

namespace {

TransmitHeldUntilProc TransmitHeldUntil = nullptr;

// Whole milliseconds until a held byte may go; 0 when none is held.
int64_t TransmitHeldMs() {
  int64_t until = TransmitHeldUntil ? TransmitHeldUntil() : -1;
  return until < 0 ? 0 : until - ClockMillis();
}

}  // namespace

void SetTransmitHeldUntil(TransmitHeldUntilProc heldUntil) {
  TransmitHeldUntil = heldUntil;
}

void WaitOneMillisecond() {
  uint64_t deliveredBefore = InterruptsDelivered();
  if (ClockIsVirtual()) {
    ClockAdvance(1);
    PumpHostNow(0);
    Checkpoint();
    NoteWaited();
    return;
  }

  using RealClock = std::chrono::steady_clock;
  const auto deadline = RealClock::now() + std::chrono::milliseconds(1);
  for (;;) {
    Checkpoint();
    NoteWaited();
    if (InterruptsDelivered() != deliveredBefore) return;
    auto left = deadline - RealClock::now();
    if (left <= RealClock::duration::zero()) return;
    auto leftMs = std::chrono::duration_cast<std::chrono::milliseconds>(left).count();
    int64_t heldMs = TransmitHeldMs();
    if (heldMs > leftMs && PumpHostNow(int(heldMs))) continue;
    if (leftMs > 0 && PumpHostNow(int(leftMs))) continue;
    // Less than a millisecond left (poll counts whole ones), or no pump to
    // block in: sleep off the rest, then look once more.
    std::this_thread::sleep_for(left);
    Checkpoint();
    NoteWaited();
    return;
  }
}

void WaitRealMillisecond() {
  Checkpoint();
  std::this_thread::sleep_for(std::chrono::milliseconds(1));
  Checkpoint();
  NoteWaited();
}
