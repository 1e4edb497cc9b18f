#include <string>

#include "terminal/door_output.h"
#include "terminal_fixture.h"

namespace {

struct ColourCase {
  const char* Name;
  bool Ansi;
  const char* Text;
  ColourCode Colour;
  bool Blink;
  bool Line;
  std::string Bytes;
  uint8_t Attr;  // the local text attribute afterwards; the test starts at 1Fh
};

const ColourCase ColourCases[] = {
    {"plain for a caller without ANSI", false, "Timed Out!", 4, true, true, "Timed Out!\r\n", 0x17},
    {"white line", true, "You are right!", 7, false, true,
     "\x1b[37;40;1mYou are right!\r\n\x1b[00;40m", 0x0F},
    {"blinking blue", true, "Timed Out!", 1, true, false,
     "\x1b[34;40;1m\x1b[5;mTimed Out!\x1b[00;40m", 0x81},
    {"code 0 leaves the background", true, "Plain", 0, true, false, "Plain", 0x17},
    {"yellow is bright locally", true, "Y", 6, false, false, "\x1b[33;40;1mY\x1b[00;40m", 0x0E},
    {"green", true, "G", 2, false, false, "\x1b[32;40;1mG\x1b[00;40m", 0x02},
    {"cyan", true, "C", 3, false, false, "\x1b[36;40;1mC\x1b[00;40m", 0x03},
    {"magenta blinking", true, "M", 5, true, false, "\x1b[35;40;1m\x1b[5;mM\x1b[00;40m", 0x85},
};

TEST_F(LocalTerminal, ColouredAndPlainBytes) {
  for (const ColourCase& c : ColourCases) {
    ScreenBytes.clear();
    DoorState.AnsiColour = c.Ansi;
    TextColor(15);
    TextBackground(1);
    if (c.Line) {
      WriteLineInColour(c.Text, c.Colour, c.Blink);
    } else {
      WriteInColour(c.Text, c.Colour, c.Blink);
    }
    EXPECT_EQ(ScreenBytes, c.Bytes) << c.Name;
    EXPECT_EQ(Screen.TextAttr, c.Attr) << c.Name;
  }
}

TEST_F(LocalTerminal, LongColouredLineIsCutAt255) {
  DoorState.AnsiColour = true;
  WriteLineInColour(ShortText<255>(std::string(240, 'x')), 4, false);
  ASSERT_EQ(ScreenBytes.size(), 255u);
  // The reset sequence loses its end first: 10 + 240 + 2 leaves room for 3.
  EXPECT_EQ(ScreenBytes.substr(250), "\r\n\x1b[0");
}

TEST_F(LocalTerminal, LineFormsAddCrLf) {
  DoorWriteLine("abc");
  DoorNewLine();
  DoorWrite("");
  EXPECT_EQ(ScreenBytes, "abc\r\n\r\n");
}

struct StopKeyCase {
  const char* Name;
  uint8_t Char, Scan;
  bool Stops;
};

const StopKeyCase StopKeyCases[] = {
    {"space", ' ', 0x39, true},   {"^C", 0x03, 0x2E, true},         {"^K", 0x0B, 0x25, true},
    {"letter", 'a', 0x1E, false}, {"extended key", 0, 0x3B, false},
};

TEST_F(LocalTerminal, StopKeys) {
  for (const StopKeyCase& c : StopKeyCases) {
    DoorState.StopOutput = false;
    ScreenBytes.clear();
    ResetKeyboard();
    PushKey(c.Char, c.Scan);
    DoorWrite("text");
    EXPECT_EQ(DoorState.StopOutput, c.Stops) << c.Name;
    EXPECT_EQ(ScreenBytes, c.Stops ? "" : "text") << c.Name;
    // Only the first byte is taken: an extended key's scan code stays.
    EXPECT_EQ(KeyPressed(), c.Char == 0) << c.Name;
  }
}

TEST_F(LocalTerminal, EmptyTextStillTakesAStopKey) {
  PushKey(' ', 0x39);
  DoorWrite("");
  EXPECT_TRUE(DoorState.StopOutput);
  DoorWrite("silenced");
  EXPECT_EQ(ScreenBytes, "");
  ResumeOutput();
  DoorWrite("again");
  EXPECT_EQ(ScreenBytes, "again");
}

TEST_F(LocalTerminal, StopKeyWhileWritingSilencesTheNextCall) {
  DoorWrite("one");
  PushKey(0x03, 0x2E);
  DoorWrite("two");
  DoorWrite("three");
  EXPECT_EQ(ScreenBytes, "one");
}

TEST_F(LocalTerminal, LineFeedOnRow24ScrollsAboveTheStatusRow) {
  for (int x = 1; x <= 80; ++x) Screen.Cells[24][x - 1] = ScreenCell{'S', 0x1F};
  Window(1, 1, 80, 24);
  GotoXY(1, 1);
  DoorWrite("top\r\n");
  GotoXY(1, 24);
  DoorWrite("bottom\r\n");
  EXPECT_EQ(Screen.CursorY, 24);
  EXPECT_EQ(Screen.CursorX, 1);
  EXPECT_EQ(RowText(23), "bottom");
  EXPECT_EQ(RowText(24), "");
  EXPECT_EQ(RowText(1), "");  // "top" scrolled off
  EXPECT_EQ(RowText(25), std::string(80, 'S'));
  DoorWrite("next\r\n");
  EXPECT_EQ(RowText(22), "bottom");
  EXPECT_EQ(RowText(23), "next");
  EXPECT_EQ(RowText(25), std::string(80, 'S'));
}

TEST_F(LocalTerminal, WithoutStatusRowTheWholeScreenScrolls) {
  GotoXY(1, 24);
  DoorWrite("row24\r\n");
  EXPECT_EQ(Screen.CursorY, 25);
  DoorWrite("row25\r\n");
  EXPECT_EQ(Screen.CursorY, 25);
  EXPECT_EQ(RowText(23), "row24");
  EXPECT_EQ(RowText(24), "row25");
  EXPECT_EQ(RowText(25), "");
}

TEST_F(LocalTerminal, LocalPlaySendsNothingToThePort) {
  // With no caller the output never reaches the serial driver: this test
  // runs with no port open at all.
  DoorState.ComPort = 1;
  DoorWrite("x");
  SendCharToCaller('y');
  EXPECT_EQ(ScreenBytes, "x");
}

}  // namespace
