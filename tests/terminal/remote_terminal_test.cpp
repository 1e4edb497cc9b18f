#include <gtest/gtest.h>

#include <cstdio>
#include <deque>
#include <string>

#include "base/door_state.h"
#include "platform/console/keyboard.h"
#include "platform/console/screen.h"
#include "platform/console/screen_text.h"
#include "platform/dos/exit.h"
#include "platform/pc/checkpoint.h"
#include "platform/pc/clock.h"
#include "platform/pc/machine_reset.h"
#include "platform/pc/uart8250.h"
#include "serial/port_table.h"
#include "terminal/door_input.h"
#include "terminal/door_output.h"

namespace {

constexpr uint8_t Dcd = 0x80, Cts = 0x10, Dsr = 0x20;

// The caller's modem at the far side of COM1: it takes what the UART sends
// while Sendable, hands over the caller's bytes, and hangs up on "ATH".
struct CallerLine : UartLine {
  bool Sendable = true;
  uint8_t Inputs = Cts | Dsr | Dcd;
  std::string Sent;
  std::deque<uint8_t> Typed;

  bool CanSend() override { return Sendable; }
  void Send(uint8_t byte) override {
    Sent.push_back(char(byte));
    if (Sent.size() >= 3 && Sent.compare(Sent.size() - 3, 3, "\x01\x01\x01") == 0) {
      Typed.push_back('0');
    }
    if (Sent.size() >= 4 && Sent.compare(Sent.size() - 4, 4, "ATH\r") == 0) Inputs &= ~Dcd;
  }
  bool Receive(uint8_t& byte) override {
    if (Typed.empty()) return false;
    byte = Typed.front();
    Typed.pop_front();
    return true;
  }
  uint8_t ModemInputs() override { return Inputs; }
  void SetModemOutputs(uint8_t) override {}
  void SetFraming(uint16_t, uint8_t) override {}
};

CallerLine Caller;

bool IdlePump(int maxBlockMs) {
  if (maxBlockMs > 0) ClockAdvance(maxBlockMs);
  return false;
}

void Settle() {
  for (int i = 0; i < 500; ++i) Checkpoint();
}

// Runs last at an end of the program, after the driver has closed the port.
void PrintCallerBytes() {
  std::fprintf(stderr, "[%s] open=%d", Caller.Sent.c_str(), int(PortTable[1].IsOpen));
}

class RemoteTerminal : public testing::Test {
 protected:
  void SetUp() override {
    ResetMachineForTests();
    ResetScreen();
    ResetKeyboard();
    UseVirtualClock(10 * 3600, 2026, 12, 22);
    SetHostPump(IdlePump);
    ExitChain = PrintCallerBytes;
    DoorState = DoorStateRecord{};
    DoorState.IsRemote = true;
    DoorState.ComPort = 1;
    Caller = CallerLine{};
    AttachUartLine(1, &Caller);
    InitPorts();
    PortTable[1].PaceByRts = false;
    PortTable[1].InSize = 4096;
    PortTable[1].OutSize = 2;
    ASSERT_TRUE(OpenPort(1, 2400, DefaultDataBits, DefaultStopBits, DefaultParity));
  }
  void TearDown() override {
    ClosePortsAtExit();
    ResetMachineForTests();
  }
  // The caller's keys, taken into the input ring by the interrupt service.
  static void CallerTypes(const std::string& keys) {
    for (char key : keys) Caller.Typed.push_back(uint8_t(key));
    Settle();
  }
};

TEST_F(RemoteTerminal, CallerGetsTheColouredBytes) {
  DoorState.AnsiColour = true;
  WriteLineInColour("You are right!", 7, false);
  Settle();
  EXPECT_EQ(Caller.Sent, "\x1b[37;40;1mYou are right!\r\n\x1b[00;40m");
}

TEST_F(RemoteTerminal, CallersSpaceStopsOutput) {
  CallerTypes(" ");
  DoorWrite("hidden");
  Settle();
  EXPECT_TRUE(DoorState.StopOutput);
  EXPECT_EQ(Caller.Sent, "");
  ResumeOutput();
  DoorWrite("shown");
  Settle();
  EXPECT_EQ(Caller.Sent, "shown");
}

TEST_F(RemoteTerminal, PollKeyWithKeysOnBothSides) {
  PushKey('l', 0x26);
  CallerTypes("c");
  EXPECT_EQ(PollKey(), 'c');  // the local key is taken and lost
  EXPECT_EQ(PollKey(), 0);

  PushKey('a', 0x1E);
  PushKey('b', 0x30);
  CallerTypes("c");
  EXPECT_EQ(PollKey(), 'b');  // both local keys taken, the caller's byte waits
  EXPECT_EQ(PollKey(), 'c');
}

TEST_F(RemoteTerminal, DiscardPendingKeysEmptiesBothSides) {
  PushKey('a', 0x1E);
  CallerTypes("xyz");
  DiscardPendingKeys();
  EXPECT_EQ(PollKey(), 0);
}

TEST_F(RemoteTerminal, ShiftF9HangsUpAndTheGameGoesOn) {
  PushKey(0, ScanShiftF9);
  EXPECT_EQ(PollKey(), 0);
  Settle();
  EXPECT_EQ(Caller.Sent.substr(0, 2), "\r\n");
  EXPECT_NE(Caller.Sent.find("\x01\x01\x01"), std::string::npos);
  EXPECT_EQ(Caller.Sent.substr(Caller.Sent.size() - 4), "ATH\r");
}

TEST_F(RemoteTerminal, ShiftF1TellsTheCallerAndEndsWithCodeOne) {
  PushKey(0, ScanShiftF1);
  EXPECT_EXIT(PollKey(), testing::ExitedWithCode(1),
              "^\\[\r\n\r\nYour Sysop is returning you to MORVANE!\r\n\\] open=0$");
}

TEST_F(RemoteTerminal, LostCarrierEndsTheDoorBeforeTheNextCharacter) {
  Caller.Inputs &= ~Dcd;
  Settle();
  EXPECT_EXIT(DoorWrite("xyz"), testing::ExitedWithCode(0), "^\\[\\]");
}

TEST_F(RemoteTerminal, CharacterThatCannotGoOutIsDroppedAfterTenSeconds) {
  Caller.Sendable = false;
  const int64_t start = ClockMillis();
  DoorWrite("abcd");
  // One byte waits in the UART, one in the ring; the rest were given up.
  EXPECT_GT(ClockMillis() - start, 2 * 10000);
  Caller.Sendable = true;
  Settle();
  DoorWrite("e");
  Settle();
  EXPECT_EQ(Caller.Sent, "abe");
  EXPECT_EQ(ScreenText().substr(0, 5), "abcde");
}

}  // namespace
