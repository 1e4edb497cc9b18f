// The screen as text: what a sysop would read off the monitor, for the
// screen files that runs and tests leave behind.
#include "platform/console/screen_text.h"
#include "platform/console/cp437.h"
#include "platform/console/screen.h"
#include "text/write_whole.h"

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
  // Written whole beside the target and put in its place, so a reader never
  // sees half a screen, and never through a link planted at FILE.tmp.
  std::string error;
  return WriteFileWhole(hostPath, ScreenText(), error);
}
