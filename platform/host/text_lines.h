#pragma once
// A host text file line by line: each line ends at LF, a CR before it is
// dropped, and the last line needs no LF.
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
