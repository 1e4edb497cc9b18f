#include <string>

#include "platform/dos/exit.h"
#include "terminal/door_input.h"
#include "terminal/door_output.h"
#include "terminal_fixture.h"

namespace {

TEST_F(LocalTerminal, PollKeyWithNothingWaiting) {
  DoorState.LastKey = 'x';
  EXPECT_EQ(PollKey(), 0);
  EXPECT_EQ(DoorState.LastKey, 0);
}

TEST_F(LocalTerminal, PollKeyReturnsKeysAsTyped) {
  PushKey('a', 0x1E);
  PushKey(0x03, 0x2E);  // Ctrl+Break with the break switched off
  EXPECT_EQ(PollKey(), 'a');
  EXPECT_EQ(DoorState.LastKey, 'a');
  EXPECT_EQ(PollKey(), 0x03);
}

TEST_F(LocalTerminal, OtherExtendedKeysReadAsNoKey) {
  PushKey(0, ScanF1);
  EXPECT_EQ(PollKey(), 0);
  EXPECT_FALSE(KeyPressed());
}

TEST_F(LocalTerminal, ShiftF9InLocalPlayDoesNothing) {
  PushKey(0, ScanShiftF9);
  EXPECT_EQ(PollKey(), 0);
  EXPECT_EQ(ScreenBytes, "");
}

void PrintScreenAtExit() {
  std::fputs(("[" + ScreenBytes + "]").c_str(), stderr);
}

TEST_F(LocalTerminal, ShiftF1InLocalPlayEndsWithCodeOneSilently) {
  PushKey(0, ScanShiftF1);
  ExitChain = PrintScreenAtExit;
  EXPECT_EXIT(PollKey(), testing::ExitedWithCode(1), "^\\[\\]$");
}

TEST_F(LocalTerminal, SysopKeyLosesItsZeroToAStopKeyCheck) {
  PushKey(0, ScanShiftF1);
  DoorWrite("x");
  EXPECT_EQ(PollKey(), 0x54);  // 'T', and no sysop command
}

TEST_F(LocalTerminal, DiscardPendingKeysDropsWholeKeys) {
  PushKey('a', 0x1E);
  PushKey(0, ScanShiftF1);  // dropped, not acted on
  PushKey('b', 0x30);
  DiscardPendingKeys();
  EXPECT_FALSE(KeyPressed());
  EXPECT_EQ(PollKey(), 0);
}

}  // namespace
