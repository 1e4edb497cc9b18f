#include "platform/pc/random.h"

#include "platform/pc/clock.h"

namespace {

struct RandomState {
  uint64_t State = 0;
  bool SeedFixed = false;
  uint32_t FixedSeed = 0;
};

RandomState Rng;

// splitmix64: small, fast, and every seed gives a full-quality stream.
uint64_t NextBits() {
  uint64_t z = (Rng.State += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

}  // namespace

void Randomize() {
  if (Rng.SeedFixed) {
    Rng.State = Rng.FixedSeed;
    return;
  }
  ClockReading now = ClockNow();
  // Hundredths of a second into the day: at most 8,640,000, no overflow.
  int hundredths = ((now.Hour * 60 + now.Minute) * 60 + now.Second) * 100 + now.Hundredths;
  Rng.State = uint64_t(hundredths);
}

uint32_t Random(uint32_t n) {
  if (n == 0) return 0;
  // Draws below 2^32 mod n would favour the low values; they are drawn again.
  const uint32_t reject = uint32_t(-n) % n;
  for (;;) {
    uint32_t r = uint32_t(NextBits() >> 32);
    if (r >= reject) return r % n;
  }
}

void SetRandomSeed(uint32_t seed) {
  Rng.SeedFixed = true;
  Rng.FixedSeed = seed;
  Rng.State = seed;
}

void ResetRandomForTests() {
  Rng = RandomState{};
}
