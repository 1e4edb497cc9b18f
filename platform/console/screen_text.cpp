// The screen as text: what a sysop would read off the monitor, for the
// screen files that runs and tests leave behind.
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "platform/console/cp437.h"
#include "platform/console/screen.h"
#include "platform/console/screen_text.h"

std::string ScreenText() {
  std::string text;
  for (int y = 0; y < ScreenRows; ++y) {
    int end = ScreenColumns;
    while (end > 0 &&
           (Screen.Cells[y][end - 1].Char == ' ' || Screen.Cells[y][end - 1].Char == 0)) {
      --end;
    }
    for (int x = 0; x < end; ++x) text += Cp437Glyph(Screen.Cells[y][x].Char);
    text += '\n';
  }
  return text;
}

bool WriteScreenFile(const std::string& hostPath) {
  // Written beside the target and renamed, so a reader never sees half a screen.
  std::string temporary = hostPath + ".tmp";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    std::string text = ScreenText();
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    out.close();
    if (!out) {
      std::remove(temporary.c_str());
      return false;
    }
  }
  std::error_code error;
  std::filesystem::rename(temporary, hostPath, error);
  if (error) {
    std::remove(temporary.c_str());
    return false;
  }
  return true;
}
