#pragma once
// The random-number generator: a whole number drawn uniformly from 0 to
// n - 1, seeded from the time of day, or from a fixed seed (--seed).
#include <cstdint>

void Randomize();                   // seed from the time of day, unless a fixed seed was set
uint32_t Random(uint32_t n);        // 0 when n is 0
void SetRandomSeed(uint32_t seed);  // fixes the seed; Randomize then uses it

// Forget the fixed seed and the state (for tests).
void ResetRandomForTests();
