#include "platform/pc/uart8250.h"

#include <gtest/gtest.h>

#include "platform/pc/io_bus.h"
#include "platform/pc/machine_reset.h"
#include "platform/pc/pic8259.h"
#include "tests/pc/test_line.h"

namespace {

enum : uint8_t { RBR = 0, IER = 1, IIR = 2, LCR = 3, MCR = 4, LSR = 5, MSR = 6, SCR = 7 };

class UartTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetMachineForTests();
    AttachUartLine(1, &line);
    uart = UartAtCom(1);
    ASSERT_NE(uart, nullptr);
  }
  void TearDown() override { ResetMachineForTests(); }

  // Interrupts on, OUT2 on, the way a driver opens the port.
  void Open(uint8_t ier = 0x0F) {
    uart->Write(MCR, 0x0B);
    uart->Write(IER, ier);
  }

  TestLine line;
  Uart8250* uart = nullptr;
};

TEST_F(UartTest, RegistersReadBackAsWritten) {
  uart->Write(LCR, 0x80);
  uart->Write(IER, 0x00);
  uart->Write(RBR, 0x30);
  EXPECT_EQ(uart->Read(RBR), 0x30);
  EXPECT_EQ(uart->Read(IER), 0x00);
  EXPECT_EQ(uart->Divisor, 0x0030);
  uart->Write(LCR, 0x03);
  EXPECT_EQ(line.Divisor, 0x0030);
  EXPECT_EQ(line.Lcr, 0x03);
  EXPECT_EQ(uart->Read(LCR), 0x03);

  uart->Write(IER, 0xFF);
  EXPECT_EQ(uart->Read(IER), 0x0F) << "IER has four bits";
  uart->Write(IER, 0x00);
  uart->Write(SCR, 0x5A);
  EXPECT_EQ(uart->Read(SCR), 0x5A);
  uart->Write(IIR, 0xC7);  // a FIFO enable goes nowhere on this chip
  EXPECT_EQ(uart->Read(IIR), 0x01);
  EXPECT_EQ(uart->Read(LSR), 0x60);
}

TEST_F(UartTest, IirReportsCausesInPriorityOrder) {
  Open();
  line.QueueWithStatus('x', 0x08);  // framing error with the byte
  line.Inputs = 0x30;               // DCD drops
  uart->Step();
  // THR has been empty since the start and IER's bit went 0 -> 1: four causes.
  struct Stage {
    uint8_t iir;
    uint8_t clearBy;
  } stages[] = {{0x06, LSR}, {0x04, RBR}, {0x02, IIR}, {0x00, MSR}};
  for (const Stage& stage : stages) {
    ASSERT_EQ(uart->Read(IIR), stage.iir);
    if (stage.clearBy != IIR) uart->Read(stage.clearBy);
  }
  EXPECT_EQ(uart->Read(IIR), 0x01);
  EXPECT_FALSE(uart->Request);
}

TEST_F(UartTest, EachCauseNeedsItsEnableBit) {
  struct Case {
    const char* name;
    uint8_t ier;
    uint8_t expected;
  } cases[] = {{"line status only", 0x04, 0x06},
               {"received data only", 0x01, 0x04},
               {"THR empty only", 0x02, 0x02},
               {"modem status only", 0x08, 0x00},
               {"none", 0x00, 0x01}};
  for (const Case& c : cases) {
    line = TestLine{};
    SetUp();
    Open(c.ier);
    line.QueueWithStatus('x', 0x04);
    line.Inputs = 0xA0;  // CTS drops
    uart->Step();
    EXPECT_EQ(uart->Read(IIR), c.expected) << c.name;
  }
}

TEST_F(UartTest, ThrEmptySurvivesAnIirReadThatReportsSomethingElse) {
  Open(0x03);
  line.Queue("a");
  uart->Step();
  // Both received data and THR empty are pending; the read reports data.
  EXPECT_EQ(uart->Read(IIR), 0x04);
  EXPECT_EQ(uart->Read(RBR), 'a');
  EXPECT_EQ(uart->Read(IIR), 0x02) << "THR empty lost on an unrelated IIR read";
  EXPECT_EQ(uart->Read(IIR), 0x01);
}

TEST_F(UartTest, ThrEmptyIsNotRaisedAgainByLaterIirReads) {
  Open(0x02);
  EXPECT_EQ(uart->Read(IIR), 0x02);
  for (int i = 0; i < 10; ++i) {
    uart->Step();
    EXPECT_EQ(uart->Read(IIR), 0x01) << "read " << i;
  }
  EXPECT_FALSE(uart->Request);
}

TEST_F(UartTest, EnablingThrEmptyRaisesItOnlyWhileThrIsEmpty) {
  uart->Write(MCR, 0x08);
  uart->Write(IER, 0x02);
  EXPECT_EQ(uart->Read(IIR), 0x02) << "0 -> 1 with THR empty raises";
  uart->Write(IER, 0x02);
  EXPECT_EQ(uart->Read(IIR), 0x01) << "1 -> 1 raises nothing";

  uart->Write(IER, 0x00);
  line.Ready = false;
  uart->Write(RBR, 'q');
  uart->Write(IER, 0x02);
  EXPECT_EQ(uart->Read(IIR), 0x01) << "THR full: nothing to report yet";
  uart->Step();
  EXPECT_EQ(uart->Read(IIR), 0x01) << "the line has not taken the byte";
  line.Ready = true;
  uart->Step();
  EXPECT_EQ(line.Sent, "q");
  EXPECT_EQ(uart->Read(LSR) & 0x60, 0x60);
  EXPECT_EQ(uart->Read(IIR), 0x02);
}

TEST_F(UartTest, WritingThrClearsThrEmpty) {
  Open(0x02);
  uart->Write(RBR, 'z');
  EXPECT_EQ(uart->Read(IIR), 0x01);
  EXPECT_EQ(uart->Read(LSR) & 0x60, 0x00);
}

TEST_F(UartTest, Out2GatesTheRequestLine) {
  uart->Write(IER, 0x02);
  uart->Write(MCR, 0x03);
  EXPECT_EQ(uart->Iir, 0x02);
  EXPECT_FALSE(uart->Request);
  EXPECT_EQ(MasterPic.Irr & 0x10, 0);
  uart->Write(MCR, 0x0B);
  EXPECT_TRUE(uart->Request);
  EXPECT_EQ(MasterPic.Irr & 0x10, 0x10);
  EXPECT_EQ(line.Outputs, 0x0B);
}

TEST_F(UartTest, RequestThatStaysHighLatchesTheControllerOnce) {
  Open(0x03);
  ASSERT_TRUE(uart->Request);
  MasterPic.Acknowledge(4);
  MasterPic.Write(0x20, 0x20);
  line.Queue("b");
  uart->Step();  // a second cause while the line is still high
  EXPECT_EQ(MasterPic.Irr & 0x10, 0) << "no edge, no new request";
  uart->Read(IIR);
  uart->Read(RBR);
  uart->Read(IIR);
  EXPECT_FALSE(uart->Request);
  line.Queue("c");
  for (int i = 0; i < Uart8250::ReceiveGapSteps; ++i) uart->Step();
  EXPECT_EQ(MasterPic.Irr & 0x10, 0x10) << "the line dropped and rose again";
}

TEST_F(UartTest, ErrorAndDeltaBitsClearOnRead) {
  line.QueueWithStatus('p', 0x04);
  uart->Step();
  EXPECT_EQ(uart->Read(LSR), 0x65);
  EXPECT_EQ(uart->Read(LSR), 0x61) << "parity error bit read once";

  struct Case {
    const char* name;
    uint8_t from, to, expected;
  } cases[] = {{"CTS drops", 0xB0, 0xA0, 0xA1}, {"DSR drops", 0xB0, 0x90, 0x92},
               {"DCD drops", 0xB0, 0x30, 0x38}, {"RI rises", 0xB0, 0xF0, 0xF0},
               {"RI falls", 0xF0, 0xB0, 0xB4},  {"all rise", 0x00, 0xF0, 0xFB}};
  for (const Case& c : cases) {
    line.Inputs = c.from;
    uart->Step();
    uart->Read(MSR);
    line.Inputs = c.to;
    uart->Step();
    EXPECT_EQ(uart->Read(MSR), c.expected) << c.name;
    EXPECT_EQ(uart->Read(MSR), c.to) << c.name << ": deltas read once";
  }
}

TEST_F(UartTest, BreakArrivesAsZeroByteWithBreakAndDataReady) {
  Open(0x05);
  line.QueueWithStatus(0x00, 0x10);
  uart->Step();
  EXPECT_EQ(uart->Read(IIR), 0x06);
  EXPECT_EQ(uart->Read(LSR) & 0x11, 0x11);
  EXPECT_EQ(uart->Read(IIR), 0x04);
  EXPECT_EQ(uart->Read(RBR), 0x00);
  EXPECT_EQ(uart->Read(IIR), 0x01);
}

TEST_F(UartTest, ReceiveHoldsTheNextByteUntilRbrIsRead) {
  line.Queue("12");
  uart->Step();
  uart->Step();
  uart->Step();
  EXPECT_EQ(uart->Read(LSR), 0x61) << "no overrun while RBR waits";
  EXPECT_EQ(uart->Read(RBR), '1');
  EXPECT_EQ(uart->Read(LSR) & 0x01, 0);
  // The next byte takes its character time, counted in steps.
  for (int i = 1; i < Uart8250::ReceiveGapSteps; ++i) uart->Step();
  EXPECT_EQ(uart->Read(LSR) & 0x01, 0) << "the next byte came before its time";
  uart->Step();
  EXPECT_EQ(uart->Read(RBR), '2');
  EXPECT_TRUE(line.Incoming.empty());
}

// A line that tells its changes is left alone while it has none (the steps
// between bytes far outnumber them); a change it tells, and every byte the
// driver writes, are served at the next step.
TEST_F(UartTest, ALineThatTellsItsChangesIsLookedAtWhenItHasOne) {
  line.TellsChanges = true;
  Open();
  uart->Step();
  line.Queue("k");
  line.Inputs = 0x30;  // DCD drops with the byte
  for (int i = 0; i < 20; ++i) uart->Step();
  EXPECT_EQ(uart->Read(LSR) & 0x01, 0) << "a line that told nothing was looked at";
  line.Changed = true;
  uart->Step();
  EXPECT_EQ(uart->Read(LSR) & 0x01, 0x01);
  EXPECT_EQ(uart->Read(MSR) & 0x88, 0x08);
  EXPECT_EQ(uart->Read(RBR), 'k');
  for (int i = 0; i < 20; ++i) uart->Step();
  uart->Write(RBR, 'x');
  uart->Step();
  EXPECT_EQ(line.Sent, "x");
}

// A line that answers what it is sent (a modem's reply to a command): it
// tells the change from inside Send.
struct AnsweringLine : TestLine {
  void Send(uint8_t byte) override {
    TestLine::Send(byte);
    if (byte != '?') return;
    Queue("!");
    Inputs = 0x30;  // and DCD drops
    Changed = true;
  }
};

// Steps that only hand THR's byte to a line with nothing new must miss
// nothing the byte or a register write brings, and still count as steps.
TEST(QuietLineTest, WhatASentByteOrARegisterBringsIsStillSeen) {
  ResetMachineForTests();
  AnsweringLine line;
  line.TellsChanges = true;
  AttachUartLine(1, &line);
  Uart8250* uart = UartAtCom(1);
  ASSERT_NE(uart, nullptr);
  uart->Write(MCR, 0x0B);
  uart->Write(IER, 0x0F);
  uart->Step();

  // A reply the sent byte brings reaches RBR in the same step (no byte
  // came before, so none has to wait out a gap), and MSR sees DCD go.
  uart->Write(RBR, 'a');
  uart->Step();
  uart->Write(RBR, '?');
  uart->Step();
  EXPECT_EQ(line.Sent, "a?");
  EXPECT_EQ(uart->Read(LSR) & 0x01, 0x01) << "the reply waited for another step";
  EXPECT_EQ(uart->Read(MSR) & 0x88, 0x08);
  EXPECT_EQ(uart->Read(RBR), '!');

  // The receive gap counts the steps that only sent: a byte told after
  // enough of them is taken at the next step.
  for (int i = 0; i < Uart8250::ReceiveGapSteps; ++i) {
    uart->Write(RBR, 'b');
    uart->Step();
  }
  line.Queue("c");
  line.Changed = true;
  uart->Step();
  EXPECT_EQ(uart->Read(LSR) & 0x01, 0x01) << "the gap ignored the steps that sent";
  EXPECT_EQ(uart->Read(RBR), 'c');

  // Loopback switched on after quiet steps: MSR mirrors the outputs at once.
  uart->Write(MCR, 0x1B);
  EXPECT_EQ(uart->Read(MSR) & 0xF0, 0xB0);
  ResetMachineForTests();
}

TEST_F(UartTest, LoopbackFeedsTransmitterToReceiverAndMirrorsOutputs) {
  uart->Write(MCR, 0x03);
  int changesBefore = line.OutputChanges;
  uart->Write(MCR, 0x1F);
  EXPECT_EQ(line.Outputs, 0x00) << "the connector's outputs go inactive in loopback";
  EXPECT_EQ(line.OutputChanges, changesBefore + 1);
  EXPECT_EQ(uart->Read(MSR) & 0xF0, 0xF0);
  uart->Write(MCR, 0x15);  // DTR, OUT1
  EXPECT_EQ(uart->Read(MSR) & 0xF0, 0x60);

  line.Queue("n");  // the line's byte does not reach a looped-back receiver
  uart->Write(RBR, 'L');
  uart->Step();
  EXPECT_EQ(uart->Read(RBR), 'L');
  EXPECT_EQ(line.Sent, "");
  uart->Write(RBR, 'M');
  uart->Step();
  uart->Write(RBR, 'N');
  uart->Step();
  EXPECT_EQ(uart->Read(LSR) & 0x03, 0x03) << "second byte over an unread one: overrun";
  EXPECT_EQ(uart->Read(RBR), 'N');
}

TEST_F(UartTest, ModemOutputChangesReachTheLineOnce) {
  uart->Write(MCR, 0x0B);
  int changes = line.OutputChanges;
  uart->Write(MCR, 0x0B);
  EXPECT_EQ(line.OutputChanges, changes);
  uart->Write(MCR, 0x0A);
  EXPECT_EQ(line.Outputs, 0x0A);
  EXPECT_EQ(uart->Read(MCR), 0x0A);
}

TEST(IoBusTest, AddressesDecodeToTheirDevices) {
  ResetMachineForTests();
  TestLine line;
  EXPECT_EQ(PortIn(0x2FA), 0xFF) << "no line on COM2";
  EXPECT_EQ(PortIn(0x2FE), 0xFF);
  AttachUartLine(4, &line);
  EXPECT_EQ(PortIn(0x2EA), 0x01);
  EXPECT_EQ(PortIn(0x2EE) & 0xF0, 0xB0) << "COM4's MSR at 2EEh";
  PortOut(0x2EF, 0x42);
  EXPECT_EQ(PortIn(0x2EF), 0x42);
  EXPECT_EQ(PortIn(0x3F8 + 2), 0xFF) << "COM1 still has no line";
  EXPECT_EQ(PortIn(0x21), 0xB8);
  PortOut(0x21, 0xA8);
  EXPECT_EQ(MasterPic.Imr, 0xA8);
  EXPECT_EQ(PortIn(0x60), 0xFF);
  PortOut(0x60, 0x12);  // nothing there; no effect
  AttachUartLine(4, nullptr);
  EXPECT_EQ(PortIn(0x2EA), 0xFF);
  EXPECT_EQ(UartAtCom(4), nullptr);
  ResetMachineForTests();
}

}  // namespace

namespace {

TEST(SharedLineTest, TwoUartsOnOneRequestLineDriveItTogether) {
  ResetMachineForTests();
  TestLine line1, line3;
  AttachUartLine(1, &line1);
  AttachUartLine(3, &line3);
  Uart8250* com1 = UartAtCom(1);
  Uart8250* com3 = UartAtCom(3);
  com1->Write(MCR, 0x08);
  com3->Write(MCR, 0x08);
  com1->Write(IER, 0x02);
  com3->Write(IER, 0x02);
  EXPECT_EQ(MasterPic.Lines & 0x10, 0x10);
  MasterPic.Acknowledge(4);
  MasterPic.Write(0x20, 0x20);
  com1->Read(IIR);
  EXPECT_EQ(MasterPic.Lines & 0x10, 0x10) << "COM3 still holds line 4 high";
  com3->Read(IIR);
  EXPECT_EQ(MasterPic.Lines & 0x10, 0x00);
  EXPECT_EQ(MasterPic.Irr & 0x10, 0x00);
  com1->Write(IER, 0x00);
  com1->Write(IER, 0x02);
  EXPECT_EQ(MasterPic.Irr & 0x10, 0x10) << "a fresh edge once both had dropped";
  ResetMachineForTests();
}

// The checkpoint after a THR write steps that UART alone; a second UART's
// byte written before it must not wait for some later step.
TEST(SharedLineTest, BytesForTwoUartsBeforeOneCheckpointBothGo) {
  ResetMachineForTests();
  TestLine line1, line3;
  line1.TellsChanges = line3.TellsChanges = true;  // both settle: no step looks again
  AttachUartLine(1, &line1);
  AttachUartLine(3, &line3);
  for (int i = 0; i < 3; ++i) Checkpoint();
  UartAtCom(1)->Write(RBR, 'a');
  UartAtCom(3)->Write(RBR, 'b');
  Checkpoint();
  EXPECT_EQ(line1.Sent, "a");
  EXPECT_EQ(line3.Sent, "b");
  ResetMachineForTests();
}

}  // namespace
