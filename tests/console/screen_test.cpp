#include <gtest/gtest.h>

#include <string>

#include "platform/console/dos_output.h"
#include "platform/console/screen.h"
#include "platform/pc/checkpoint.h"
#include "tests/console/screen_text.h"

namespace {

class ScreenTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetScreen(); }
};

TEST_F(ScreenTest, WindowConfinesCursorAndClear) {
  for (int y = 1; y <= 25; ++y) Screen.Cells[y - 1][0].Char = 'x';
  Window(1, 25, 80, 25);
  EXPECT_EQ(Screen.CursorY, 25);
  TextBackground(1);
  TextColor(15);
  ClrScr();
  EXPECT_EQ(Screen.Cells[24][0].Char, ' ');
  EXPECT_EQ(Screen.Cells[24][79].Attr, 0x1F);
  EXPECT_EQ(Screen.Cells[23][0].Char, 'x');  // row 24 is outside the window
  GotoXY(40, 1);
  EXPECT_EQ(WhereX(), 40);
  EXPECT_EQ(WhereY(), 1);
  GotoXY(40, 2);  // row 2 of a one-row window: not applied
  GotoXY(81, 1);
  GotoXY(0, 1);
  EXPECT_EQ(WhereX(), 40);
  EXPECT_EQ(WhereY(), 1);
  ConsoleWrite("Security:");
  EXPECT_EQ(Row(25), std::string(39, ' ') + "Security:");

  Window(1, 1, 80, 24);
  EXPECT_EQ(WhereX(), 1);
  EXPECT_EQ(WhereY(), 1);
  Window(10, 5, 5, 6);  // impossible: ignored
  Window(1, 1, 81, 25);
  EXPECT_EQ(Screen.WindowRight, 80);
  EXPECT_EQ(Screen.WindowBottom, 24);
}

TEST_F(ScreenTest, ColoursFollowTheCrtRules) {
  struct Case {
    const char* name;
    void (*apply)();
    uint8_t expected;
  } cases[] = {
      {"blinking blue", [] { TextColor(1 + 128); }, 0x81},
      {"yellow", [] { TextColor(14); }, 0x0E},
      {"high video",
       [] {
         TextColor(4);
         HighVideo();
       },
       0x0C},
      {"low video",
       [] {
         TextColor(15);
         LowVideo();
       },
       0x07},
      {"background keeps blink",
       [] {
         TextColor(0x81);
         TextBackground(3);
       },
       0xB1},
      {"background masked to 0-7", [] { TextBackground(9); }, 0x17},
      {"colour keeps background",
       [] {
         TextBackground(1);
         TextColor(15);
       },
       0x1F},
  };
  for (const Case& c : cases) {
    Screen.TextAttr = 0x07;
    c.apply();
    EXPECT_EQ(Screen.TextAttr, c.expected) << c.name;
  }
}

TEST_F(ScreenTest, ConsoleWriteWrapsAndScrollsOnlyTheWindow) {
  Window(1, 25, 80, 25);
  ConsoleWrite("status");
  Window(1, 1, 80, 24);
  ConsoleWrite("first\r\n");
  GotoXY(1, 24);
  TextBackground(1);
  ConsoleWrite("bottom\r\nnext");
  EXPECT_EQ(Row(1), "");  // "first" scrolled out
  EXPECT_EQ(Row(23), "bottom");
  EXPECT_EQ(Row(24), "next");
  EXPECT_EQ(Screen.Cells[23][10].Attr, 0x17);  // the new line in TextAttr
  EXPECT_EQ(Row(25), "status");

  // 85 characters from column 1 of row 24: wrap at the right edge, scroll.
  GotoXY(1, 24);
  ConsoleWrite(std::string(80, 'a') + "bcdef");
  EXPECT_EQ(Row(23), std::string(80, 'a'));
  EXPECT_EQ(Row(24), "bcdef");
  EXPECT_EQ(WhereX(), 6);
  EXPECT_EQ(Row(25), "status");

  ConsoleWrite("\b\bX\x07");
  EXPECT_EQ(Row(24), "bcdXf");
  EXPECT_EQ(BellCount, 1);
  GotoXY(1, 24);
  ConsoleWrite("\b");  // no step back over the window's edge
  EXPECT_EQ(WhereX(), 1);
}

TEST_F(ScreenTest, NarrowWindowWrapsAtItsOwnEdge) {
  Window(11, 3, 20, 4);
  ConsoleWrite("0123456789ABCDEFGHIJKLMN");
  EXPECT_EQ(Row(3), "          ABCDEFGHIJ");
  EXPECT_EQ(Row(4), "          KLMN");
  EXPECT_EQ(WhereX(), 5);
  EXPECT_EQ(WhereY(), 2);
}

TEST_F(ScreenTest, DosOutputScrollsAllRowsAtTheBottom) {
  Window(1, 25, 80, 25);
  ConsoleWrite("status");
  Window(1, 1, 80, 24);
  Out("top\r\n");
  Screen.CursorY = 25;
  Screen.CursorX = 1;
  Out("\n");
  EXPECT_EQ(Row(24), "status");
  EXPECT_EQ(Row(1), "");
  EXPECT_EQ(Screen.CursorY, 25);

  // A character in column 80 of row 25 wraps and scrolls at once, as the
  // BIOS teletype does.
  ResetScreen();
  Screen.CursorY = 25;
  Screen.CursorX = 80;
  Out("Z");
  EXPECT_EQ(Row(24), std::string(79, ' ') + "Z");
  EXPECT_EQ(Screen.CursorX, 1);
  EXPECT_EQ(Screen.CursorY, 25);

  // Row 24 column 80 wraps to row 25 without a scroll.
  ResetScreen();
  Out("A");
  Screen.CursorY = 24;
  Screen.CursorX = 80;
  Out("Y");
  EXPECT_EQ(Row(1), "A");
  EXPECT_EQ(Screen.CursorY, 25);
}

// The door's own line-end rule on row 24: the console writes CR LF inside
// rows 1-24, the cursor goes to row 23, and DOS's LF takes it to 24.
TEST_F(ScreenTest, EchoOnRow24KeepsTheStatusRow) {
  Window(1, 25, 80, 25);
  ConsoleWrite("User:");
  Window(1, 1, 80, 24);
  GotoXY(1, 23);
  Out("above");
  GotoXY(1, 24);
  Out("line\r");
  ConsoleWrite("\r\n");
  GotoXY(WhereX(), 23);
  Out("\n");
  EXPECT_EQ(Row(22), "above");
  EXPECT_EQ(Row(23), "line");
  EXPECT_EQ(Row(24), "");
  EXPECT_EQ(Row(25), "User:");
  EXPECT_EQ(Screen.CursorX, 1);
  EXPECT_EQ(Screen.CursorY, 24);
}

TEST_F(ScreenTest, TabExpandsAndControlsShowAsGlyphs) {
  Out("ab\tc\x01\x1b\x1b[0m\x7f");
  EXPECT_EQ(Row(1), std::string("ab      c\x01\x7f"));
}

TEST_F(ScreenTest, TapSeesEveryByteBeforeInterpretation) {
  static std::string tapped;
  tapped.clear();
  SetScreenTap([](uint8_t ch) { tapped += static_cast<char>(ch); });
  ConsoleWrite("ab\r\n");
  Out("\x1b[31mX");
  SetScreenTap(nullptr);
  Out("Y");
  EXPECT_EQ(tapped, "ab\r\n\x1b[31mX");
}

TEST_F(ScreenTest, VersionMovesOnEveryChange) {
  struct Case {
    const char* name;
    void (*apply)();
  } cases[] = {
      {"write", [] { ConsoleWrite("a"); }},     {"dos", [] { DosCharOut('a'); }},
      {"goto", [] { GotoXY(5, 5); }},           {"clear", [] { ClrScr(); }},
      {"window", [] { Window(1, 1, 80, 24); }},
  };
  for (const Case& c : cases) {
    uint64_t before = Screen.Version;
    c.apply();
    EXPECT_GT(Screen.Version, before) << c.name;
  }
}

TEST_F(ScreenTest, DrawingCountsAsProgressSoTheMachineNeverIdlesMidScreen) {
  for (void (*draw)() : {+[] { ConsoleWrite("a"); }, +[] { DosCharOut('a'); }}) {
    uint64_t before = ProgressCount();
    draw();
    EXPECT_GT(ProgressCount(), before);
  }
  uint64_t before = ProgressCount();
  ConsoleWrite("", 0);
  EXPECT_EQ(ProgressCount(), before) << "nothing drawn";
}

}  // namespace
