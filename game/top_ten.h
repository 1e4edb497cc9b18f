#pragma once
// The top-ten list, its file and its colour bulletin.
#include <cstdint>

#include "flow/short_text.h"

extern ShortText<255> TopTenEntries[11];  // places 1..10
extern uint8_t TopTenPercents[11];

void ShowTopTen(bool afterEntry);
void WriteTopTenFiles();
bool BeatsTopTen(int16_t percent);
void EnterTopTen();
ShortText<255> DateText();
ShortText<255> ZeroPad2(const ShortText<255>& text);
