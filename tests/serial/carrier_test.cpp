#include <cstdio>
#include <string>

#include "base/door_clock.h"
#include "platform/pc/delay.h"
#include "serial/carrier.h"
#include "serial/interrupt_service.h"
#include "serial_fixture.h"

namespace {

using CarrierTest = SerialTest;

const std::string Escape = "\x01\x01\x01";
const std::string Ath = "ATH\r";

TEST_F(CarrierTest, CarrierPresentReadsTheDoorPortsModemStatus) {
  for (uint16_t port = 1; port <= 4; ++port) {
    SCOPED_TRACE(port);
    TestLine& line = Attach(port);
    DoorState.ComPort = uint8_t(port);
    EXPECT_TRUE(CarrierPresent());
    line.Inputs &= uint8_t(~LineDcd);
    EXPECT_FALSE(CarrierPresent());
    // The other ports have nothing attached and read FFh.
    line.Inputs |= LineDcd;
    AttachUartLine(port, nullptr);
  }
}

TEST_F(CarrierTest, LocalPlayNeverReadsTheUart) {
  TestLine& line = Attach(1);
  DoorState.ComPort = 1;
  DoorState.IsRemote = false;
  line.Inputs &= uint8_t(~LineDcd);
  Settle();
  ASSERT_NE(UartAtCom(1)->Msr & 0x08, 0) << "carrier change not yet read";
  EXPECT_TRUE(CheckCarrier());
  EXPECT_NE(UartAtCom(1)->Msr & 0x08, 0);
}

TEST_F(CarrierTest, RemoteCallerWithCarrierGoesOn) {
  Attach(2);
  DoorState.ComPort = 2;
  DoorState.IsRemote = true;
  EXPECT_TRUE(CheckCarrier());
}

void SayChainRan() {
  std::fputs("exit chain ran\n", stderr);
}

TEST_F(CarrierTest, LostCarrierEndsTheProgramWithCodeZero) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  TestLine& line = Attach(1);
  DoorSettings(1);
  ExitChain = SayChainRan;
  InitPorts();
  DoorSettings(1);
  ASSERT_TRUE(Open(1));
  DoorState.ComPort = 1;
  DoorState.IsRemote = true;
  line.Inputs &= uint8_t(~LineDcd);
  EXPECT_EXIT(CheckCarrier(), ::testing::ExitedWithCode(0), "exit chain ran");
}

TEST_F(CarrierTest, SendLineAndEscapeBytes) {
  TestLine& line = Attach(1);
  DoorSettings(1);
  ASSERT_TRUE(Open(1));
  DoorState.ComPort = 1;
  EXPECT_EQ(HangUpEscape.View(), Escape);
  SendText("");
  SendLine("ATH");
  Settle();
  EXPECT_EQ(line.Sent, "\x41\x54\x48\x0D");
}

TEST_F(CarrierTest, SendTextSkipsACharacterAfterItsBound) {
  TestLine& line = Attach(1);
  line.Sendable = false;
  DoorSettings(1);
  ASSERT_TRUE(Open(1));
  DoorState.ComPort = 1;
  SecondsOfDay start = SecondsOfDayNow();
  SendText("ABCD");
  // A and B fit the transmitter and the ring; C and D each take their bound
  // (a second in the ring's wait, then tries until more than 10 have passed).
  EXPECT_GE(ElapsedSeconds(start), 22);
  EXPECT_LE(ElapsedSeconds(start), 24);
  line.Sendable = true;
  Settle();
  EXPECT_EQ(line.Sent, "AB");
}

TEST_F(CarrierTest, SendTextToAClosedPortReturns) {
  Attach(1);
  DoorState.ComPort = 1;
  SecondsOfDay start = SecondsOfDayNow();
  SendText("nothing");
  EXPECT_EQ(ElapsedSeconds(start), 0);
}

struct WaitCase {
  const char* Name;
  int64_t IntoSecondMs;  // where in the current second the wait starts
  double Span;
  int32_t Counts;  // how far the seconds count moves
};

TEST_F(CarrierTest, WaitSecondsCountsWholeSeconds) {
  const WaitCase cases[] = {
      {"2.0 from the start of a second", 0, 2.0, 2},
      {"2.0 from its end", 999, 2.0, 2},
      {"0.8 ends at the next change", 100, 0.8, 1},
      {"0.3 ends at the next change", 900, 0.3, 1},
      {"0 returns at once", 500, 0.0, 0},
  };
  for (const WaitCase& c : cases) {
    SCOPED_TRACE(c.Name);
    ClockAdvance(1000 - ClockMillis() % 1000 + c.IntoSecondMs);
    int64_t before = ClockMillis();
    SecondsOfDay t0 = SecondsOfDayNow();
    WaitSeconds(c.Span);
    EXPECT_EQ(ElapsedSeconds(t0), c.Counts);
    int64_t waited = ClockMillis() - before;
    if (c.Counts > 0) {
      EXPECT_EQ(waited, c.Counts * 1000 - c.IntoSecondMs);
    } else {
      EXPECT_EQ(waited, 0);
    }
  }
}

TEST_F(CarrierTest, ReadReceivedTakesOneByteOrAnswersNotZero) {
  TestLine& line = Attach(3);
  ASSERT_TRUE(Open(3));
  DoorState.ComPort = 3;
  EXPECT_NE(ReadReceived(), '0');
  line.Arrive("0k");
  Deliver(line);
  EXPECT_EQ(ReadReceived(), '0');
  EXPECT_EQ(ReadReceived(), 'k');
  EXPECT_NE(ReadReceived(), '0');
}

struct HangUpCase {
  const char* Name;
  bool Carrier;
  bool Answers;
  bool HangsUp;
  std::string Sent;
};

TEST_F(CarrierTest, HangUpTriesUpToTwice) {
  const HangUpCase cases[] = {
      {"carrier already gone", false, true, true, ""},
      {"modem answers and hangs up", true, true, true, Escape + Ath},
      {"modem hangs up without answering", true, false, true, Escape + Ath},
      {"carrier stays up", true, true, false, Escape + Ath + Escape + Ath},
      {"silent modem that stays up", true, false, false, Escape + Ath + Escape + Ath},
  };
  for (const HangUpCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TestLine& line = Attach(1);
    if (!c.Carrier) line.Inputs &= uint8_t(~LineDcd);
    line.AnswerEscape = c.Answers;
    line.HangUpOnAth = c.HangsUp;
    DoorSettings(1);
    ASSERT_TRUE(Open(1));
    DoorState.ComPort = 1;
    DoorState.IsRemote = true;
    line.Arrive("typed ahead");
    Deliver(line);

    int64_t start = ClockMillis();
    HangUp();
    Settle();
    EXPECT_EQ(line.Sent, c.Sent);
    EXPECT_TRUE(PortTable[1].IsOpen);
    EXPECT_EQ(UartAtCom(1)->Mcr & 0x01, 0x01) << "DTR is never dropped";
    EXPECT_EQ(PortTable[1].RemoteEnabled, c.Carrier) << "the flush lets the remote send";
    if (c.Carrier) {
      EXPECT_FALSE(InputWaiting()) << "typed-ahead input was flushed";
      // The escape follows a guard of two seconds' count; "ATH" follows the
      // reply at the next change of the count, or the whole reply wait.
      int64_t escapeAt = line.SentAtMs[2];
      int64_t athAt = line.SentAtMs[3];
      EXPECT_GE(line.SentAtMs[0] - start, 1000);
      if (c.Answers) {
        EXPECT_LT(athAt - escapeAt, 1000);
      } else {
        EXPECT_GE(athAt - escapeAt, 1500);
      }
    }
    ClosePort(1);
  }
}

TEST_F(CarrierTest, HangUpWaitsForTheOutputRing) {
  TestLine& line = Attach(1);
  line.Sendable = false;
  line.AnswerEscape = true;
  line.HangUpOnAth = true;
  DoorSettings(1);
  ASSERT_TRUE(Open(1));
  DoorState.ComPort = 1;
  ASSERT_TRUE(PutByte(1, 'x'));
  ASSERT_TRUE(PutByte(1, 'y'));
  // The line takes the bytes after half a second; the hang-up goes after them.
  static TestLine* slow;
  slow = &line;
  static int64_t releaseAt;
  releaseAt = ClockMillis() + 500;
  AddDeviceStep([] {
    if (ClockMillis() >= releaseAt) slow->Sendable = true;
  });
  HangUp();
  EXPECT_EQ(line.Sent, "xy" + Escape + Ath);
}

TEST_F(CarrierTest, HangUpDoesNotHangOnAStuckLine) {
  TestLine& line = Attach(1);
  line.Sendable = false;
  DoorSettings(1);
  ASSERT_TRUE(Open(1));
  DoorState.ComPort = 1;
  ASSERT_TRUE(PutByte(1, 'x'));
  ASSERT_TRUE(PutByte(1, 'y'));
  line.Inputs &= uint8_t(~LineDcd);
  HangUp();
  EXPECT_FALSE(PortTable[1].RemoteEnabled);
  EXPECT_EQ(line.Sent, "");
}

}  // namespace
