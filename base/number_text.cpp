#include <cstdint>

#include "base/number_text.h"

ShortText<255> TrimSpaces(const ShortText<255>& text) {
  int first = 0;
  int last = text.Length;
  while (first < last && text[first] == ' ') ++first;
  while (last > first && text[last - 1] == ' ') --last;
  return ShortText<255>(
      text.View().substr(static_cast<size_t>(first), static_cast<size_t>(last - first)));
}

namespace {

int HexDigitValue(uint8_t ch) {
  if (ch >= '0' && ch <= '9') return ch - '0';
  if (ch >= 'A' && ch <= 'F') return ch - 'A' + 10;
  if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
  return -1;
}

int32_t ParseNumberIn(const ShortText<255>& text, bool hexAllowed, bool& ok) {
  ok = false;
  int i = 0;
  const int length = text.Length;
  while (i < length && text[i] == ' ') ++i;
  bool negative = false;
  if (i < length && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  uint32_t magnitude = 0;
  int digits = 0;
  if (hexAllowed && i < length && text[i] == '$') {
    ++i;
    int significant = 0;
    for (; i < length && HexDigitValue(text[i]) >= 0; ++i, ++digits) {
      if (significant == 0 && text[i] == '0') continue;
      // A ninth significant digit would not fit the 32 bits.
      if (++significant > 8) return 0;
      magnitude = (magnitude << 4) | uint32_t(HexDigitValue(text[i]));
    }
  } else {
    uint64_t value = 0;
    for (; i < length && text[i] >= '0' && text[i] <= '9'; ++i, ++digits) {
      value = value * 10 + uint64_t(text[i] - '0');
      if (value > 2147483647u) return 0;
    }
    magnitude = uint32_t(value);
  }
  if (digits == 0 || i != length) return 0;
  ok = true;
  // Hexadecimal may fill all 32 bits, which read as a signed value.
  if (negative) magnitude = 0u - magnitude;
  return static_cast<int32_t>(magnitude);
}

}  // namespace

int32_t ParseNumber(const ShortText<255>& text, bool& ok) {
  return ParseNumberIn(text, true, ok);
}

int32_t TextToNumber(const ShortText<255>& text) {
  bool ok = false;
  int32_t value = ParseNumber(text, ok);
  return ok ? value : 0;
}

int32_t DecimalTextToNumber(const ShortText<255>& text) {
  bool ok = false;
  int32_t value = ParseNumberIn(text, false, ok);
  return ok ? value : 0;
}
