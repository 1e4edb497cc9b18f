#pragma once
// The caller's time allowance from the limits file.

// The limits file, where LookUpTimeLimit finds the caller's minutes.
constexpr const char* LimitsFileName = "QUORIXTG.LMT";

void LookUpTimeLimit();
