// Splitting a text file into numbered lines, and its hex escapes.
#include "platform/script/text_lines.h"

bool TextLines::Next(std::string& line) {
  if (At >= Text.size()) return false;
  size_t end = Text.find('\n', At);
  if (end == std::string::npos) end = Text.size();
  line = Text.substr(At, end - At);
  At = end + 1;
  ++Number;
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return true;
}

int HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}
