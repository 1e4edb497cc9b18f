#include <string>
#include <vector>

#include "platform/pc/checkpoint.h"
#include "platform/pc/delay.h"
#include "platform/pc/interrupts.h"
#include "platform/pc/pic8259.h"
#include "serial/carrier.h"
#include "serial/interrupt_service.h"
#include "serial_fixture.h"
#include "terminal/door_input.h"

namespace {

using InterruptServiceTest = SerialTest;

// What the port's receive ring holds; a ring that never empties stops at
// more bytes than any ring holds.
std::string ReadAll(uint16_t port) {
  std::string text;
  uint8_t b = 0;
  while (text.size() <= 65536 && GetByte(port, b)) text.push_back(char(b));
  return text;
}

TEST_F(InterruptServiceTest, OneByteRingWritesQueuesThenTimesOut) {
  TestLine& line = Attach(1);
  line.Sendable = false;
  DoorSettings(1);
  ASSERT_TRUE(Open(1));

  ASSERT_TRUE(PutByte(1, 'A'));
  EXPECT_FALSE(PortTable[1].TxIdle) << "the first byte goes straight to the UART";
  EXPECT_EQ(PortTable[1].OutHead, PortTable[1].OutTail);
  ASSERT_TRUE(PutByte(1, 'B'));
  EXPECT_NE(PortTable[1].OutHead, PortTable[1].OutTail) << "the second is queued";

  int64_t before = ClockMillis();
  EXPECT_FALSE(PutByte(1, 'C'));
  EXPECT_GE(ClockMillis() - before, StallCount);
  EXPECT_EQ(PortTable[1].LineStatus, 0x80);
  EXPECT_EQ(line.Sent, "");

  line.Sendable = true;
  ASSERT_TRUE(PutByte(1, 'D'));
  Settle();
  EXPECT_EQ(line.Sent, "ABD") << "the timed-out byte is not sent";
  EXPECT_TRUE(PortTable[1].TxIdle);
}

TEST_F(InterruptServiceTest, OutputFollowsTheRingThroughTransmitInterrupts) {
  TestLine& line = Attach(1);
  ASSERT_TRUE(Open(1));
  std::string text;
  for (int i = 0; i < 300; ++i) text.push_back(char(' ' + i % 90));
  line.Sendable = false;
  for (char c : text) ASSERT_TRUE(PutByte(1, uint8_t(c)));
  line.Sendable = true;
  Settle(2000);
  EXPECT_EQ(line.Sent, text);
  EXPECT_TRUE(PortTable[1].TxIdle);
}

TEST_F(InterruptServiceTest, InputRingHoldsSizeLessOneAndDropsTheNext) {
  TestLine& line = Attach(1);
  DoorSettings(1);
  ASSERT_TRUE(Open(1));
  std::string sent;
  for (int i = 0; i < 4096; ++i) sent.push_back(char(i % 251));
  line.Arrive(sent);
  Deliver(line);
  EXPECT_EQ(PortTable[1].LineStatus, 0x02);
  std::string got = ReadAll(1);
  EXPECT_EQ(got, sent.substr(0, 4095));

  // Reading goes on normally after the overflow.
  line.Arrive("xy");
  Deliver(line);
  EXPECT_EQ(ReadAll(1), "xy");
}

// A caller who floods the line as fast as the UART takes bytes: the door's
// key loop (PollKey and the carrier check, as the answer wait runs them)
// keeps up, so the ring never overflows and every byte comes in order.
TEST_F(InterruptServiceTest, AFloodReachesTheKeyLoopWholeAndInOrder) {
  TestLine& line = Attach(1);
  DoorSettings(1);
  ASSERT_TRUE(Open(1, 38400));
  DoorState.ComPort = 1;
  DoorState.IsRemote = true;
  std::string sent;
  for (int i = 0; i < 30000; ++i) sent.push_back(char(1 + i % 255));  // no 0: that reads as no key
  line.Arrive(sent);
  std::string got;
  for (int round = 0; round < 10000000 && got.size() < sent.size(); ++round) {
    if (uint8_t key = PollKey()) got.push_back(char(key));
    CheckCarrier();
  }
  EXPECT_EQ(PortTable[1].LineStatus & 0x02, 0) << "the receive ring overflowed";
  EXPECT_EQ(got.size(), sent.size());
  EXPECT_TRUE(got == sent) << "bytes lost or out of order";
}

TEST_F(InterruptServiceTest, GetByteOnEmptyRingLeavesItsArgument) {
  Attach(1);
  ASSERT_TRUE(Open(1));
  uint8_t b = 0x5A;
  EXPECT_FALSE(GetByte(1, b));
  EXPECT_EQ(b, 0x5A);
  EXPECT_FALSE(GetByte(2, b)) << "a port that is not open";
  EXPECT_FALSE(PutByte(2, 'x'));
  EXPECT_FALSE(GetByte(9, b));
  EXPECT_EQ(b, 0x5A);
}

TEST_F(InterruptServiceTest, InputWaitingLooksAtTheDoorsPort) {
  TestLine& line = Attach(2);
  ASSERT_TRUE(Open(2));
  line.Arrive("k");
  Deliver(line);
  DoorState.ComPort = 1;
  EXPECT_FALSE(InputWaiting());
  DoorState.ComPort = 2;
  EXPECT_TRUE(InputWaiting());
  DoorState.ComPort = 7;
  EXPECT_FALSE(InputWaiting());
}

struct LineErrorCase {
  const char* Name;
  uint8_t Status;      // error bits the byte comes with
  uint8_t LineStatus;  // error bits kept in LineStatus
  const char* Stored;  // what reaches the input ring
};

TEST_F(InterruptServiceTest, LineErrorsAreRecorded) {
  const LineErrorCase cases[] = {
      {"parity error keeps the byte", 0x04, 0x04, "Q"},
      {"framing error keeps the byte", 0x08, 0x08, "Q"},
      {"break drops its zero byte", 0x10, 0x10, ""},
      {"break with framing error", 0x18, 0x10, ""},
  };
  for (const LineErrorCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TestLine& line = Attach(1);
    ASSERT_TRUE(Open(1));
    static int hookCalls;
    hookCalls = 0;
    PortTable[1].ErrorHook = [](uint16_t) { ++hookCalls; };
    line.Arrive(c.Status & 0x10 ? std::string(1, '\0') : std::string("Q"), c.Status);
    Deliver(line);
    EXPECT_EQ(PortTable[1].LineStatus & 0x1E, c.LineStatus);
    EXPECT_EQ(hookCalls, 1);
    EXPECT_EQ(ReadAll(1), c.Stored);
    PortTable[1].ErrorHook = nullptr;
    ClosePort(1);
  }
}

struct XonXoffCase {
  const char* Name;
  bool Keep, Obey;
  const char* Stored;
  const char* SentWhileHeld;  // what goes out between the XOFF and the XON
};

TEST_F(InterruptServiceTest, ReceivedXonXoff) {
  const XonXoffCase cases[] = {
      {"kept and obeyed", true, true, "\x13\x11", ""},
      {"dropped and obeyed", false, true, "", ""},
      {"kept, not obeyed", true, false, "\x13\x11", "AB"},
      {"dropped, not obeyed", false, false, "", "AB"},
  };
  for (const XonXoffCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TestLine& line = Attach(1);
    PortTable[1].KeepXonXoff = c.Keep;
    PortTable[1].ObeyXonXoff = c.Obey;
    ASSERT_TRUE(Open(1));
    line.Arrive("\x13");
    Deliver(line);
    EXPECT_EQ(PortTable[1].XoffReceived, c.Obey);
    ASSERT_TRUE(PutByte(1, 'A'));
    ASSERT_TRUE(PutByte(1, 'B'));
    Settle();
    EXPECT_EQ(line.Sent, c.SentWhileHeld);
    line.Arrive("\x11");
    Deliver(line);
    EXPECT_EQ(line.Sent, "AB");
    EXPECT_TRUE(PortTable[1].SendAllowed);
    EXPECT_EQ(ReadAll(1), c.Stored);
    ClosePort(1);
  }
}

struct HoldCase {
  const char* Name;
  bool PortRecord::*Watch;
  bool PortRecord::*Hold;
  uint8_t Bit;
};

TEST_F(InterruptServiceTest, ModemLineHoldsOutput) {
  const HoldCase cases[] = {
      {"CTS", &PortRecord::WatchCts, &PortRecord::CtsHold, LineCts},
      {"DSR", &PortRecord::WatchDsr, &PortRecord::DsrHold, LineDsr},
      {"DCD", &PortRecord::WatchDcd, &PortRecord::DcdHold, LineDcd},
  };
  for (const HoldCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TestLine& line = Attach(1);
    PortTable[1].*c.Watch = true;

    // Low at open: held from the start.
    line.Inputs &= uint8_t(~c.Bit);
    ASSERT_TRUE(Open(1));
    EXPECT_TRUE(PortTable[1].*c.Hold);
    EXPECT_FALSE(PortTable[1].SendAllowed);
    ASSERT_TRUE(PutByte(1, 'A'));
    Settle();
    EXPECT_EQ(line.Sent, "");

    // Raised: the modem-status interrupt restarts output.
    line.Inputs |= c.Bit;
    Settle();
    EXPECT_FALSE(PortTable[1].*c.Hold);
    EXPECT_EQ(line.Sent, "A");

    // Dropped while running: held again, bytes wait in the ring.
    line.Inputs &= uint8_t(~c.Bit);
    Settle();
    EXPECT_TRUE(PortTable[1].*c.Hold);
    ASSERT_TRUE(PutByte(1, 'B'));
    ASSERT_TRUE(PutByte(1, 'C'));
    Settle();
    EXPECT_EQ(line.Sent, "A");
    line.Inputs |= c.Bit;
    Settle();
    EXPECT_EQ(line.Sent, "ABC");
    ClosePort(1);
    PortTable[1].*c.Watch = false;
  }
}

TEST_F(InterruptServiceTest, XonDoesNotReleaseAModemLineHold) {
  TestLine& line = Attach(1);
  PortTable[1].WatchCts = true;
  PortTable[1].ObeyXonXoff = true;
  ASSERT_TRUE(Open(1));
  line.Arrive("\x13");
  Deliver(line);
  line.Inputs &= uint8_t(~LineCts);
  Settle();
  ASSERT_TRUE(PutByte(1, 'A'));
  line.Arrive("\x11");
  Deliver(line);
  EXPECT_EQ(line.Sent, "") << "CTS still low";
  line.Inputs |= LineCts;
  Settle();
  EXPECT_EQ(line.Sent, "A");
}

struct PacingCase {
  const char* Name;
  bool PortRecord::*Pace;
  uint8_t McrBit;    // modem-control bit dropped to stop the remote; 0 for none
  const char* Sent;  // pacing bytes sent to the remote
};

TEST_F(InterruptServiceTest, PacingStopsAndResumesTheRemote) {
  const PacingCase cases[] = {
      {"RTS", &PortRecord::PaceByRts, 0x02, ""},
      {"DTR", &PortRecord::PaceByDtr, 0x01, ""},
      {"XON/XOFF", &PortRecord::PaceByXonXoff, 0, "\x13\x11"},
  };
  for (const PacingCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TestLine& line = Attach(1);
    PortTable[1].PaceByRts = false;
    PortTable[1].*c.Pace = true;
    PortTable[1].InSize = 16;
    ASSERT_TRUE(Open(1));

    // 16 - 16 div 4 = 12: the remote is stopped at the 13th byte.
    line.Arrive(std::string(12, 'a'));
    Deliver(line);
    EXPECT_TRUE(PortTable[1].RemoteEnabled);
    line.Arrive("b");
    Deliver(line);
    EXPECT_FALSE(PortTable[1].RemoteEnabled);
    if (c.McrBit) {
      EXPECT_EQ(UartAtCom(1)->Mcr & c.McrBit, 0);
    }

    // Resumed once a read leaves fewer than 16 div 2 = 8 bytes.
    uint8_t b = 0;
    for (int i = 0; i < 5; ++i) ASSERT_TRUE(GetByte(1, b));
    EXPECT_FALSE(PortTable[1].RemoteEnabled) << "8 bytes left";
    ASSERT_TRUE(GetByte(1, b));
    EXPECT_TRUE(PortTable[1].RemoteEnabled);
    if (c.McrBit) {
      EXPECT_NE(UartAtCom(1)->Mcr & c.McrBit, 0);
    }
    Settle();
    EXPECT_EQ(line.Sent, c.Sent);

    PortTable[1].*c.Pace = false;
    PortTable[1].InSize = 4096;
    ClosePort(1);
  }
}

TEST_F(InterruptServiceTest, PendingControlGoesBeforeTheRing) {
  TestLine& line = Attach(1);
  DoorSettings(1);
  PortTable[1].PaceByXonXoff = true;
  ASSERT_TRUE(Open(1));
  line.Sendable = false;
  ASSERT_TRUE(PutByte(1, 'A'));
  ASSERT_TRUE(PutByte(1, 'B'));
  StopRemote(1);
  EXPECT_EQ(PortTable[1].PendingControl, Xoff);
  line.Sendable = true;
  Settle();
  EXPECT_EQ(line.Sent,
            "A\x13"
            "B");

  // Held output still lets pacing bytes through: the hold comes while C is
  // in the transmitter, D waits in the ring, the XON goes ahead of it.
  PortTable[1].WatchCts = true;
  line.Sendable = false;
  ASSERT_TRUE(PutByte(1, 'C'));
  line.Inputs &= uint8_t(~LineCts);
  Settle();
  ASSERT_FALSE(PortTable[1].SendAllowed);
  ASSERT_TRUE(PutByte(1, 'D'));
  FlushInput(1);
  EXPECT_EQ(PortTable[1].PendingControl, Xon);
  line.Sendable = true;
  Settle();
  EXPECT_EQ(line.Sent,
            "A\x13"
            "BC\x11");
  line.Inputs |= LineCts;
  Settle();
  EXPECT_EQ(line.Sent,
            "A\x13"
            "BC\x11"
            "D");
}

TEST_F(InterruptServiceTest, FlushInputDiscardsAndLetsTheRemoteSend) {
  TestLine& line = Attach(1);
  ASSERT_TRUE(Open(1));
  line.Arrive("old input");
  Deliver(line);
  StopRemote(1);
  EXPECT_EQ(UartAtCom(1)->Mcr & 0x02, 0) << "RTS pacing is on by default";
  FlushInput(1);
  EXPECT_TRUE(PortTable[1].RemoteEnabled);
  EXPECT_NE(UartAtCom(1)->Mcr & 0x02, 0);
  EXPECT_EQ(ReadAll(1), "");
  line.Arrive("new");
  Deliver(line);
  EXPECT_EQ(ReadAll(1), "new");
}

TEST_F(InterruptServiceTest, SetDtrAndRtsChangeOneBitEach) {
  Attach(1);
  ASSERT_TRUE(Open(1));
  SetDtr(1, false);
  EXPECT_EQ(UartAtCom(1)->Mcr, 0x0A);
  SetRts(1, false);
  EXPECT_EQ(UartAtCom(1)->Mcr, 0x08);
  SetDtr(1, true);
  SetRts(1, true);
  EXPECT_EQ(UartAtCom(1)->Mcr, 0x0B);
}

// Every port on the line reports a line error at once; the error hook logs
// the order in which one interrupt visits them.
std::vector<uint16_t> VisitOrder;

TEST_F(InterruptServiceTest, SharedLineServedInAlternatingOrder) {
  TestLine& one = Attach(1);
  TestLine& three = Attach(3);
  ASSERT_TRUE(Open(1));
  ASSERT_TRUE(Open(3));
  Settle();
  PortTable[1].ErrorHook = [](uint16_t port) { VisitOrder.push_back(port); };
  PortTable[3].ErrorHook = PortTable[1].ErrorHook;

  std::vector<std::vector<uint16_t>> orders;
  for (int round = 0; round < 3; ++round) {
    VisitOrder.clear();
    DisableInterrupts();
    one.Arrive("x", 0x04);
    three.Arrive("y", 0x04);
    Settle();
    EnableInterrupts();
    Settle();
    orders.push_back(VisitOrder);
  }
  ASSERT_EQ(orders[0].size(), 2u);
  EXPECT_NE(orders[0][0], orders[0][1]);
  std::vector<uint16_t> reversed = {orders[0][1], orders[0][0]};
  EXPECT_EQ(orders[1], reversed);
  EXPECT_EQ(orders[2], orders[0]);
  EXPECT_EQ(ReadAll(1), "xxx");
  EXPECT_EQ(ReadAll(3), "yyy");
}

// A modem-status change that lands on one port of a shared line at a chosen
// checkpoint, before, during or after the interrupt that serves the other.
TestLine* LateCauseLine = nullptr;
uint64_t LateCauseAt = 0;

void LateCauseStep() {
  if (LateCauseLine && CheckpointCount() == LateCauseAt) LateCauseLine->Inputs ^= LineDsr;
}

TEST_F(InterruptServiceTest, SharedLineNeverLocksUpWhereverALateCauseLands) {
  AddDeviceStep(LateCauseStep);
  constexpr int Placements = 40;  // checkpoints from before the interrupt to after its end
  for (int first = 1; first <= 2; ++first) {
    for (uint16_t late : {1, 3}) {
      for (int at = 0; at < Placements; ++at) {
        SCOPED_TRACE("pass from position " + std::to_string(first) + ", DSR changes on COM" +
                     std::to_string(late) + " at checkpoint " + std::to_string(at));
        TestLine& one = Attach(1);
        TestLine& three = Attach(3);
        ASSERT_TRUE(Open(1));
        ASSERT_TRUE(Open(3));
        Settle();
        DisableInterrupts();
        one.Arrive("a");
        three.Arrive("b");
        Settle();
        ChainSlots[PortTable[1].ChainIndex].NextStart = uint16_t(first - 1);
        LateCauseLine = &Lines[late];
        LateCauseAt = CheckpointCount() + uint64_t(at);
        EnableInterrupts();
        Settle();
        LateCauseLine = nullptr;
        EXPECT_EQ(PortTable[late].ModemStatus & LineDsr, Lines[late].Inputs & LineDsr);
        EXPECT_EQ(MasterPic.Lines & (1 << ComIrq[1]), 0) << "the request line stays high";
        // Later bytes still come in on both ports.
        one.Arrive("c");
        three.Arrive("d");
        Deliver(one);
        Deliver(three);
        EXPECT_EQ(ReadAll(1), "ac");
        EXPECT_EQ(ReadAll(3), "bd");
        ClosePort(1);
        ClosePort(3);
        if (HasFailure()) return;
      }
    }
  }
}

TEST_F(InterruptServiceTest, OnePortOfASharedLineKeepsWorkingAfterTheOtherCloses) {
  TestLine& one = Attach(1);
  Attach(3);
  ASSERT_TRUE(Open(1));
  ASSERT_TRUE(Open(3));
  ClosePort(1);
  TestLine& three = Lines[3];
  three.Arrive("still here");
  Deliver(three);
  EXPECT_EQ(ReadAll(3), "still here");
  ASSERT_TRUE(PutByte(3, '!'));
  Settle();
  EXPECT_EQ(three.Sent, "!");
  EXPECT_EQ(one.Sent, "");
}

TEST_F(InterruptServiceTest, AnEmptiedSlotOnlyEndsTheInterrupt) {
  // A close can empty the slot while a request is on its way; its pass must
  // not visit the position the last port left.
  Attach(1);
  ASSERT_TRUE(Open(1));
  ClosePort(1);
  ASSERT_EQ(ChainSlots[1].PortCount, 0);
  uint16_t nextStart = ChainSlots[1].NextStart;
  MasterPic.Isr = 0x10;
  ServiceChain(1);
  EXPECT_EQ(ChainSlots[1].NextStart, nextStart);
  EXPECT_EQ(MasterPic.Isr, 0) << "the end of interrupt still goes out";
  EXPECT_FALSE(InterruptsEnabled());
  EnableInterrupts();
}

}  // namespace
