// Where the screen's quick paths meet its general ones: a character drawn at
// each edge of the screen, and a scroll of a window narrower than the screen.
#include <gtest/gtest.h>

#include <string>

#include "platform/console/dos_output.h"
#include "platform/console/screen.h"
#include "tests/console/screen_text.h"

namespace {

TEST(ScreenEdges, DosCharacterAtEachEdge) {
  struct Case {
    const char* Name;
    int X, Y;            // the cursor before "Q"
    int DrawnX, DrawnY;  // where "Q" stands afterwards
    int CursorX, CursorY;
  };
  const Case cases[] = {
      {"inside", 10, 5, 10, 5, 11, 5},
      {"column 79 steps to 80", 79, 5, 79, 5, 80, 5},
      {"column 80 wraps", 80, 5, 80, 5, 1, 6},
      {"column 80 of the last row wraps and scrolls", 80, 25, 80, 24, 1, 25},
      {"left of and above the screen: clamped", 0, 0, 1, 1, 2, 1},
      {"right of and below it: clamped, wraps, scrolls", 81, 26, 80, 24, 1, 25},
  };
  for (const Case& c : cases) {
    ResetScreen();
    Out("\x1b[1;33m");
    Screen.CursorX = c.X;
    Screen.CursorY = c.Y;
    Out("Q");
    EXPECT_EQ(Screen.Cells[c.DrawnY - 1][c.DrawnX - 1].Char, 'Q') << c.Name;
    EXPECT_EQ(Screen.Cells[c.DrawnY - 1][c.DrawnX - 1].Attr, 0x0E) << c.Name;
    EXPECT_EQ(Screen.CursorX, c.CursorX) << c.Name;
    EXPECT_EQ(Screen.CursorY, c.CursorY) << c.Name;
  }
}

TEST(ScreenEdges, NarrowWindowScrollsOnlyItsColumns) {
  ResetScreen();
  for (int y = 1; y <= 4; ++y) {
    Screen.CursorX = 1;
    Screen.CursorY = y;
    Out(std::string(30, char('a' + y - 1)));
  }
  Window(11, 2, 20, 4);
  TextBackground(4);
  GotoXY(1, 3);
  ConsoleWrite("\r\n");
  EXPECT_EQ(Row(1), std::string(30, 'a'));
  EXPECT_EQ(Row(2), std::string(10, 'b') + std::string(10, 'c') + std::string(10, 'b'));
  EXPECT_EQ(Row(3), std::string(10, 'c') + std::string(10, 'd') + std::string(10, 'c'));
  EXPECT_EQ(Row(4), std::string(10, 'd') + std::string(10, ' ') + std::string(10, 'd'));
  EXPECT_EQ(Screen.Cells[3][10].Attr, 0x47);  // the window's new row in TextAttr
  EXPECT_EQ(Screen.Cells[3][20].Attr, 0x07);
}

}  // namespace
