#pragma once
// The time of day as the real clock reads it: the kernel's coarse clock,
// which costs a fraction of the precise one and is at most one kernel tick
// behind it; the door counts whole seconds.

// Hands the coarse clock down to the machine's real clock; where the kernel
// has none, or its tick is longer than a hundredth of a second, the precise
// clock stays.
void UseCoarseWallClock();
