#include "platform/pc/interrupts.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/pc/checkpoint.h"
#include "platform/pc/clock.h"
#include "platform/pc/io_bus.h"
#include "platform/pc/machine_reset.h"
#include "platform/pc/pic8259.h"
#include "tests/pc/test_line.h"

namespace {

// A small interrupt-driven driver for COM1, written the way a DOS driver is:
// the handler serves every cause until IIR reads 01h, then sends its EOI.
struct MiniDriver {
  std::string ToSend;
  size_t Next = 0;
  bool TxIdle = true;
  std::string Received;
  int Interrupts = 0;
};
MiniDriver Driver;

constexpr uint16_t Base = 0x3F8;

void ServeCom1() {
  ++Driver.Interrupts;
  EnableInterrupts();
  // Bounded: a UART whose IIR never clears would otherwise hold the test here.
  for (int pass = 0; pass < (1 << 20); ++pass) {
    uint8_t iir = PortIn(Base + 2);
    if (iir == 0x06) {
      PortIn(Base + 5);
    } else if (iir == 0x04) {
      Driver.Received.push_back(char(PortIn(Base)));
    } else if (iir == 0x02) {
      if (Driver.Next < Driver.ToSend.size()) {
        PortOut(Base, uint8_t(Driver.ToSend[Driver.Next++]));
      } else {
        Driver.TxIdle = true;
      }
    } else if (iir == 0x00) {
      PortIn(Base + 6);
    } else {
      break;
    }
  }
  DisableInterrupts();
  PortOut(0x20, 0x20);
}

void OpenCom1() {
  SetInterruptVector(0x0C, ServeCom1);
  PortOut(0x21, PortIn(0x21) & ~0x10);
  PortOut(Base + 3, 0x80);
  PortOut(Base + 1, 0x00);
  PortOut(Base + 0, 0x0C);
  PortOut(Base + 3, 0x03);
  PortIn(Base);
  DisableInterrupts();
  PortOut(Base + 4, 0x0B);
  PortOut(Base + 1, 0x0F);
  EnableInterrupts();
}

// Start output the only way a driver can: write the first byte directly.
void Send(const std::string& text) {
  DisableInterrupts();
  Driver.ToSend += text;
  if (Driver.TxIdle && Driver.Next < Driver.ToSend.size()) {
    PortOut(Base, uint8_t(Driver.ToSend[Driver.Next++]));
    Driver.TxIdle = false;
  }
  EnableInterrupts();
}

class InterruptTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetMachineForTests();
    Driver = MiniDriver{};
  }
  void TearDown() override { ResetMachineForTests(); }
};

TEST_F(InterruptTest, DriverMovesBytesBothWaysThroughTheModel) {
  TestLine line;
  AttachUartLine(1, &line);
  OpenCom1();
  line.Queue("WORLD, and more");
  Send("HELLO there");
  for (int i = 0; i < 1000 && (Driver.Received.size() < 15 || !Driver.TxIdle); ++i) Checkpoint();
  EXPECT_EQ(line.Sent, "HELLO there");
  EXPECT_EQ(Driver.Received, "WORLD, and more");
  EXPECT_TRUE(Driver.TxIdle);
  EXPECT_EQ(MasterPic.Isr, 0x00);
  EXPECT_TRUE(InterruptsEnabled());

  // Idle now: the handler is not called again (no storm).
  int interrupts = Driver.Interrupts;
  for (int i = 0; i < 500; ++i) Checkpoint();
  EXPECT_EQ(Driver.Interrupts, interrupts);
}

// A slow line takes one byte every few looks; THR empty must follow each.
struct SlowLine : TestLine {
  int Looks = 0;
  bool CanSend() override { return ++Looks % 4 == 0; }
};

TEST_F(InterruptTest, PacedLineStillGetsEveryByteInOrder) {
  SlowLine line;
  AttachUartLine(1, &line);
  OpenCom1();
  Send("0123456789");
  for (int i = 0; i < 1000 && !Driver.TxIdle; ++i) Checkpoint();
  EXPECT_EQ(line.Sent, "0123456789");
}

// A line that tells its changes, and a host that hands it the caller's
// bytes one a pump while the driver sends: each step that only hands THR's
// byte over must still let the next pump's byte in.
struct FedLine : TestLine {
  std::string Feed;
  bool ReceiveWaiting() override { return !Incoming.empty(); }
};
FedLine* Fed = nullptr;

bool FeedingPump(int) {
  if (Fed->Feed.empty()) return false;
  Fed->Queue(Fed->Feed.substr(0, 1));
  Fed->Feed.erase(0, 1);
  Fed->Changed = true;
  return true;
}

TEST_F(InterruptTest, BytesTheHostTellsArriveWhileTheDriverSends) {
  FedLine line;
  line.TellsChanges = true;
  line.Feed = "WORLD, and more";
  Fed = &line;
  UseVirtualClock(12 * 3600, 2026, 6, 1);
  SetHostPump(FeedingPump);
  AttachUartLine(1, &line);
  OpenCom1();
  const std::string text(400, 'x');
  Send(text);
  for (int i = 0; i < 100000 && (Driver.Received.size() < 15 || !Driver.TxIdle); ++i) Checkpoint();
  EXPECT_EQ(line.Sent, text);
  EXPECT_EQ(Driver.Received, "WORLD, and more");
  EXPECT_EQ(MasterPic.Isr, 0x00);
}

struct Trace {
  std::string Events;
  bool FlagInHandler = true;
};
Trace Log;

void Line3Handler() {
  Log.Events += "3";
  Log.FlagInHandler = InterruptsEnabled();
  MasterPic.Write(0x20, 0x20);
}

void Line4Handler() {
  Log.Events += "4(";
  MasterPic.SetLine(3, true);
  EnableInterrupts();  // line 3 is higher: it nests here
  Log.Events += ")";
  DisableInterrupts();
  MasterPic.SetLine(3, false);
  MasterPic.Write(0x20, 0x20);
}

void Line3RaisingFour() {
  Log.Events += "3(";
  MasterPic.SetLine(3, false);
  MasterPic.SetLine(4, true);
  EnableInterrupts();  // line 4 is lower: it must wait for the EOI
  Log.Events += ")";
  DisableInterrupts();
  MasterPic.Write(0x20, 0x20);
}

class DeliveryTest : public InterruptTest {
 protected:
  void SetUp() override {
    InterruptTest::SetUp();
    Log = Trace{};
    MasterPic.Write(0x21, 0x00);
  }
};

TEST_F(DeliveryTest, HandlerRunsWithTheFlagClearAndRestoresIt) {
  SetInterruptVector(0x0B, Line3Handler);
  DisableInterrupts();
  MasterPic.SetLine(3, true);
  Checkpoint();
  EXPECT_EQ(Log.Events, "") << "nothing while the flag is clear";
  EnableInterrupts();
  EXPECT_EQ(Log.Events, "3");
  EXPECT_FALSE(Log.FlagInHandler);
  EXPECT_TRUE(InterruptsEnabled());
  EXPECT_EQ(MasterPic.Isr, 0);
}

TEST_F(DeliveryTest, OnlyAHigherLineNestsInsideAHandler) {
  SetInterruptVector(0x0B, Line3Handler);
  SetInterruptVector(0x0C, Line4Handler);
  MasterPic.SetLine(4, true);
  Checkpoint();
  EXPECT_EQ(Log.Events, "4(3)");

  Log = Trace{};
  MasterPic.SetLine(4, false);
  SetInterruptVector(0x0B, Line3RaisingFour);
  MasterPic.SetLine(3, true);
  Checkpoint();
  EXPECT_EQ(Log.Events, "3()4(3())") << "4 after 3's EOI, then 3 nested in 4";
}

TEST_F(DeliveryTest, ARequestLetThroughIsDeliveredAtTheNextCheckpoint) {
  // However quiet the machine has been, what lets a held request through
  // makes the very next checkpoint deliver it.
  struct Case {
    const char* Name;
    void (*Hold)();
    void (*Release)();
  };
  const Case cases[] = {
      {"the mask", [] { MasterPic.Write(0x21, 0x08); }, [] { PortOut(0x21, 0x00); }},
      {"the EOI of a higher line in service", [] { MasterPic.Isr = 0x02; },
       [] { PortOut(0x20, 0x20); }},
      {"the flag", [] { DisableInterrupts(); }, [] { EnableInterrupts(); }},
  };
  for (const Case& c : cases) {
    ResetMachineForTests();
    Log = Trace{};
    MasterPic.Write(0x21, 0x00);
    SetInterruptVector(0x0B, Line3Handler);
    for (int i = 0; i < 3; ++i) Checkpoint();
    c.Hold();
    MasterPic.SetLine(3, true);
    for (int i = 0; i < 3; ++i) Checkpoint();
    EXPECT_EQ(Log.Events, "") << c.Name;
    c.Release();
    Checkpoint();
    EXPECT_EQ(Log.Events, "3") << c.Name;
  }
}

TEST_F(DeliveryTest, DefaultHandlerOnlySendsItsEoi) {
  InterruptHandler saved = GetInterruptVector(0x0D);
  MasterPic.SetLine(5, true);
  Checkpoint();
  EXPECT_EQ(MasterPic.Isr, 0x00);
  EXPECT_EQ(MasterPic.Irr, 0x00);
  EXPECT_EQ(InterruptsDelivered(), 1u);

  SetInterruptVector(0x0D, Line3Handler);
  EXPECT_EQ(GetInterruptVector(0x0D), Line3Handler);
  SetInterruptVector(0x0D, saved);
  EXPECT_EQ(GetInterruptVector(0x0D), saved) << "a saved vector goes back";
}

// A device that raises a fresh edge from inside every handler.
void Storming() {
  MasterPic.SetLine(6, false);
  MasterPic.SetLine(6, true);
  MasterPic.Write(0x20, 0x20);
}

TEST_F(DeliveryTest, AStormingDeviceCannotHoldACheckpointForEver) {
  SetInterruptVector(0x0E, Storming);
  MasterPic.SetLine(6, true);
  Checkpoint();  // returns
  uint64_t first = InterruptsDelivered();
  EXPECT_GT(first, 1u);
  Checkpoint();
  EXPECT_GT(InterruptsDelivered(), first) << "the rest comes at the next checkpoint";
}

}  // namespace
