#include <gtest/gtest.h>

#include <string>

#include "base/door_state.h"
#include "flow/status_line.h"
#include "node_fixture.h"
#include "platform/console/adapter.h"
#include "platform/console/screen.h"

namespace {

std::string RowText(int row) {
  std::string text;
  for (int x = 0; x < ScreenColumns; ++x) text += char(Screen.Cells[row - 1][x].Char);
  return text;
}

uint8_t AttrAt(int column, int row) {
  return Screen.Cells[row - 1][column - 1].Attr;
}

class StatusLine : public testing::Test {
 protected:
  NodeFixture Node;
  void TearDown() override { SetColourAdapter(true); }
};

TEST_F(StatusLine, LocalPlayRow) {
  DoorState.UserName = "Local Usage";
  DoorState.SecurityLevel = 10;
  DoorState.LocalMode = true;
  GotoXY(5, 25);
  DrawStatusLine();
  std::string row = RowText(25);
  EXPECT_EQ(row.substr(0, 5), "User:");
  EXPECT_EQ(row.substr(6, 11), "Local Usage");
  EXPECT_EQ(row.substr(39, 9), "Security:");
  EXPECT_EQ(row.substr(49, 2), "10");
  EXPECT_EQ(row.substr(59, 5), "Baud:");
  EXPECT_EQ(row.substr(65, 3), "N/A");
  // White labels and yellow values on blue, blue over the whole row.
  EXPECT_EQ(AttrAt(1, 25), 0x1F);
  EXPECT_EQ(AttrAt(7, 25), 0x1E);
  EXPECT_EQ(AttrAt(66, 25), 0x1E);
  EXPECT_EQ(AttrAt(80, 25), 0x1F);
  // The window is rows 1 to 24 and the cursor moved up a row, same column.
  EXPECT_EQ(Screen.WindowBottom, 24);
  EXPECT_EQ(Screen.CursorX, 5);
  EXPECT_EQ(Screen.CursorY, 24);
  EXPECT_EQ(Screen.TextAttr, 0x07);
}

TEST_F(StatusLine, RemoteRateMonoAdapterAndLongName) {
  SetColourAdapter(false);
  DoorState.UserName = ShortText<255>(std::string(36, 'N'));
  DoorState.BaudRate = 38400;
  DoorState.AnsiColour = true;
  GotoXY(1, 1);
  DrawStatusLine();
  std::string row = RowText(25);
  // Values go after the labels: a long name runs over "Security:".
  EXPECT_EQ(row.substr(39, 3), "NNN");
  EXPECT_EQ(row.substr(65, 5), "38400");
  EXPECT_EQ(AttrAt(7, 25), 0x17);
  // With ANSI colour the value colour stays; the background is black.
  EXPECT_EQ(Screen.TextAttr, 0x07);
  EXPECT_EQ(Screen.CursorX, 1);
  EXPECT_EQ(Screen.CursorY, 1);
}

TEST_F(StatusLine, NegativeSwitchDrawsNothing) {
  DoorState.StatusLineSwitch = -1;
  DoorState.UserName = "Someone";
  GotoXY(10, 12);
  DrawStatusLine();
  EXPECT_EQ(RowText(25), std::string(80, ' '));
  EXPECT_EQ(Screen.WindowBottom, 25);
  EXPECT_EQ(Screen.CursorX, 10);
  EXPECT_EQ(Screen.CursorY, 12);
  EXPECT_EQ(Screen.TextAttr, 0x07);
}

TEST_F(StatusLine, ControlBytesInTheNameShowAsQuestionMarks) {
  GotoXY(1, 3);
  ConsoleWrite("kept");
  DoorState.UserName = ShortText<255>(std::string("A\x1b[2JB\a\r\nC", 10));
  DrawStatusLine();
  EXPECT_EQ(RowText(25).substr(0, 17), "User: A?[2JB???C ");
  EXPECT_EQ(RowText(25).substr(39, 9), "Security:");
  EXPECT_EQ(RowText(3).substr(0, 4), "kept") << "an escape sequence in the name ran";
}

TEST_F(StatusLine, AnsiColourKeepsTheValueColour) {
  DoorState.AnsiColour = true;
  DoorState.UserName = "X";
  DrawStatusLine();
  EXPECT_EQ(Screen.TextAttr, 0x0E);
}

}  // namespace
