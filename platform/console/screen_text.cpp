// The screen as text: what a sysop would read off the monitor, for the
// screen files that runs and tests leave behind.
#include <cstdio>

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
  // C stdio rather than a C++ stream: a stream brings the C++ locales into
  // every node's memory.
  std::string temporary = hostPath + ".tmp";
  std::FILE* out = std::fopen(temporary.c_str(), "wb");
  if (!out) return false;
  std::string text = ScreenText();
  bool written = std::fwrite(text.data(), 1, text.size(), out) == text.size();
  if (std::fclose(out) != 0) written = false;
  if (!written || std::rename(temporary.c_str(), hostPath.c_str()) != 0) {
    std::remove(temporary.c_str());
    return false;
  }
  return true;
}
