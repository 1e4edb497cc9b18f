#pragma once
// The small text operations of the game: numbers as text and blank filling.
#include <cstdint>

#include "base/short_text.h"

ShortText<255> IntToText(int32_t value);
// Blanks after text up to one more than width; text longer than width unchanged.
ShortText<255> PadRight(const ShortText<255>& text, int width);
// Leading "0"s up to two characters.
ShortText<255> ZeroPad2(const ShortText<255>& text);
// Only a to z change.
uint8_t UpperKey(uint8_t key);
