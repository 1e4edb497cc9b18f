#pragma once
// Host text files the sysop writes (scripts, question sources): read line
// by line, each line ending at LF, a CR before it dropped, the last line
// needing no LF; bytes written as \xHH escapes.
#include <cstddef>
#include <string>

struct TextLines {
  explicit TextLines(const std::string& text) : Text(text) {}

  // The next line into line and its number (from 1) into Number; false at
  // the end of the text.
  bool Next(std::string& line);

  const std::string& Text;
  size_t At = 0;
  int Number = 0;
};

// The value of a hex digit of a \xHH escape; -1 for any other character.
int HexDigitValue(char c);
