#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "base/door_state.h"
#include "flow/run_door.h"
#include "game/question_loop.h"
#include "node_fixture.h"
#include "platform/console/screen.h"
#include "platform/dos/exit.h"
#include "platform/dos/params.h"
#include "platform/pc/checkpoint.h"
#include "platform/pc/clock.h"
#include "platform/pc/machine_reset.h"
#include "platform/pc/uart8250.h"
#include "serial/port_table.h"

namespace {

constexpr uint8_t Dcd = 0x80;

// The caller's modem on COM1: takes every byte, answers the hang-up escape
// with "0" and drops the carrier on "ATH". The caller types nothing.
struct SilentCaller : UartLine {
  uint8_t Inputs = 0x30 | Dcd;
  std::string Sent;
  bool Answer = false;
  bool CanSend() override { return true; }
  void Send(uint8_t byte) override {
    Sent.push_back(char(byte));
    if (Sent.size() >= 3 && Sent.compare(Sent.size() - 3, 3, "\x01\x01\x01") == 0) Answer = true;
    if (Sent.size() >= 4 && Sent.compare(Sent.size() - 4, 4, "ATH\r") == 0) Inputs &= ~Dcd;
  }
  bool Receive(uint8_t& byte) override {
    if (!Answer) return false;
    Answer = false;
    byte = '0';
    return true;
  }
  uint8_t ModemInputs() override { return Inputs; }
  void SetModemOutputs(uint8_t) override {}
  void SetFraming(uint16_t, uint8_t) override {}
};

SilentCaller Caller;

bool IdlePump(int maxBlockMs) {
  if (maxBlockMs > 0) ClockAdvance(maxBlockMs);
  return false;
}

void PrintEndState() {
  const bool sawBanner = Caller.Sent.find("Version 1.0") != std::string::npos;
  const bool sawThanks = Caller.Sent.find("Thank you") != std::string::npos;
  std::fprintf(stderr, "banner=%d thanks=%d open=%d window=%d\n", int(sawBanner), int(sawThanks),
               int(PortTable[1].IsOpen), Screen.WindowBottom);
}

std::string OneQuestion() {
  QuestionRecord record{};
  record.QuestionLines[0].Length = 1;
  record.QuestionLines[0].Chars[0] = 'Q';
  record.CorrectKey = '1';
  return std::string(reinterpret_cast<const char*>(&record), sizeof record);
}

void PlayRemoteGame() {
  ResetMachineForTests();
  UseVirtualClock(10 * 3600, 2026, 12, 22);
  SetHostPump(IdlePump);
  AttachUartLine(1, &Caller);
  SetDoorParameters("QUORIXTG", {});
  ExitChain = PrintEndState;
  RunDoor();
  ExitWithCode(99);
}

// Nobody answers: after 13 time-outs the door hangs up, the carrier drops
// and the next carrier check ends the run with code 0 before the closing
// lines. The driver closed the port and the door's own step tidied the
// screen, then the step that was there before ran.
TEST(RemoteRunDeathTest, UnansweredGameHangsUpAndEndsOnTheLostCarrier) {
  NodeFixture node;
  node.Write("QUORIXTG.DAT", OneQuestion());
  node.Write("MVDOORS.DAT",
             DosLines({"0",  "Caller", "", "",   "2400", "1", "", "", "",     "FALSE",
                       "20", "",       "", "30", "",     "",  "", "", "TRUE", "2400"}));
  EXPECT_EXIT(PlayRemoteGame(), testing::ExitedWithCode(0),
              "^banner=1 thanks=0 open=0 window=25\n$");
}

}  // namespace
