#pragma once
// The console tests' view of the screen: bytes written as the door writes
// them, and one row's characters read back.
#include <string>

#include "platform/console/dos_output.h"
#include "platform/console/screen.h"

inline void Out(const std::string& bytes) {
  for (char c : bytes) DosCharOut(static_cast<uint8_t>(c));
}

// Row y (1-based) without its trailing blanks.
inline std::string Row(int y) {
  std::string row;
  for (int x = 0; x < ScreenColumns; ++x) row += static_cast<char>(Screen.Cells[y - 1][x].Char);
  return row.substr(0, row.find_last_not_of(' ') + 1);
}
