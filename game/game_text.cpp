// The small text operations of the game: numbers as text and blank filling.
#include <string>

#include "game/game_text.h"

ShortText<255> IntToText(int32_t value) {
  return ShortText<255>(std::to_string(value));
}

ShortText<255> PadRight(const ShortText<255>& text, int width) {
  ShortText<255> result(text);
  if (text.Length > width) return result;
  // One blank more than the width: the score and answer columns rely on it.
  for (int i = text.Length; i <= width; ++i) result.Append(' ');
  return result;
}

ShortText<255> ZeroPad2(const ShortText<255>& text) {
  ShortText<255> result(text);
  while (result.Length < 2) result = "0" + result;
  return result;
}

uint8_t UpperKey(uint8_t key) {
  return key >= 'a' && key <= 'z' ? uint8_t(key - 'a' + 'A') : key;
}
