#pragma once
// The one rule for reading a whole number from a line of text.
#include <cstdint>

#include "base/short_text.h"

ShortText<255> TrimSpaces(const ShortText<255>& text);
int32_t ParseNumber(const ShortText<255>& text, bool& ok);
int32_t TextToNumber(const ShortText<255>& text);
// The same without the "$" of a hexadecimal number: decimal digits only,
// 0 when they are no number.
int32_t DecimalTextToNumber(const ShortText<255>& text);
