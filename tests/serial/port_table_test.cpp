#include <cstdio>
#include <string>
#include <vector>

#include "platform/pc/heap.h"
#include "platform/pc/interrupts.h"
#include "platform/pc/io_bus.h"
#include "platform/pc/pic8259.h"
#include "serial/interrupt_service.h"
#include "serial_fixture.h"

namespace {

// Watches COM1's registers at every checkpoint and logs each change, so the
// order of the driver's writes can be read back.
struct RegisterWatch {
  bool On = false;
  uint8_t Ier = 0, Lcr = 0, Mcr = 0;
  uint16_t Divisor = 0;
  std::vector<std::string> Log;
};
RegisterWatch Watch;

std::string Entry(const char* name, unsigned value) {
  char text[24];
  if (std::string(name) == "DIV4")
    std::snprintf(text, sizeof text, "DIV=%04X", value);
  else
    std::snprintf(text, sizeof text, "%s=%02X", name, value);
  return text;
}

void WatchCom1() {
  Uart8250* uart = UartAtCom(1);
  if (!Watch.On || !uart) return;
  if (uart->Ier != Watch.Ier) Watch.Log.push_back(Entry("IER", Watch.Ier = uart->Ier));
  if (uart->Mcr != Watch.Mcr) Watch.Log.push_back(Entry("MCR", Watch.Mcr = uart->Mcr));
  if (uart->Lcr != Watch.Lcr) Watch.Log.push_back(Entry("LCR", Watch.Lcr = uart->Lcr));
  if (uart->Divisor != Watch.Divisor)
    Watch.Log.push_back(Entry("DIV4", Watch.Divisor = uart->Divisor));
}

// Starts the watch on a COM1 whose registers all hold values the open must
// change, so that every write shows.
void StartWatch() {
  Uart8250* uart = UartAtCom(1);
  uart->Write(3, 0x80);
  uart->Write(0, 0xFF);
  uart->Write(1, 0xFF);
  uart->Write(3, 0x00);
  uart->Write(1, 0x05);
  uart->Write(4, 0x03);
  uart->Read(2);
  Watch = RegisterWatch{};
  Watch.On = true;
  Watch.Ier = uart->Ier;
  Watch.Lcr = uart->Lcr;
  Watch.Mcr = uart->Mcr;
  Watch.Divisor = uart->Divisor;
  AddDeviceStep(WatchCom1);
}

// COM1's IIR made to read IirOnCom1 at every checkpoint: 0C1h is a 16550
// whose FIFOs were left on (bits 6 and 7 set).
uint8_t IirOnCom1 = 0xC1;
void FifosOnCom1() {
  if (Uart8250* uart = UartAtCom(1)) uart->Iir = IirOnCom1;
}

using PortTableTest = SerialTest;

TEST_F(PortTableTest, OpenWritesRegistersInOrder) {
  TestLine& line = Attach(1);
  line.Inputs = 0;

  StartWatch();
  line.ModemOutputs.clear();
  ASSERT_TRUE(Open(1, 2400));
  Checkpoint();
  Watch.On = false;
  // Interrupts and modem lines off, divisor 48 behind the latch bit, 8N1,
  // then DTR, RTS and OUT2 and all four interrupts.
  std::vector<std::string> expected = {"IER=00",   "MCR=00", "LCR=80", "DIV=00FF",
                                       "DIV=0030", "LCR=03", "MCR=0B", "IER=0F"};
  EXPECT_EQ(Watch.Log, expected);
  EXPECT_EQ(line.ModemOutputs, (std::vector<uint8_t>{0x00, 0x0B}));
  EXPECT_TRUE(PortTable[1].IsOpen);
  EXPECT_EQ(ComError, 0);
  EXPECT_EQ(PortTable[1].ChainIndex, 1);
  EXPECT_TRUE(InterruptsEnabled());
}

TEST_F(PortTableTest, InitPortsSetsDefaultsAndInstallsExitStep) {
  for (uint16_t port = 1; port <= 4; ++port) {
    const PortRecord& rec = PortTable[port];
    EXPECT_EQ(rec.IoBase, ComBase[port]);
    EXPECT_EQ(rec.Irq, ComIrq[port]);
    EXPECT_EQ(rec.IntVector, ComVector[port]);
    EXPECT_TRUE(rec.PaceByRts && rec.KeepXonXoff && rec.SendAllowed && rec.RemoteEnabled);
    EXPECT_TRUE(rec.TxIdle && rec.InBufOwned && rec.OutBufOwned);
    EXPECT_FALSE(rec.IsOpen || rec.ObeyXonXoff || rec.PaceByDtr || rec.PaceByXonXoff);
    EXPECT_EQ(rec.InSize, 4096);
    EXPECT_EQ(rec.OutSize, 4096);
    EXPECT_EQ(ChainSlots[port].NextStart, 1);
    EXPECT_EQ(ChainSlots[port].PortCount, 0);
  }
  EXPECT_EQ(ExitChain, &ClosePortsAtExit);
}

struct FramingCase {
  const char* Name;
  int32_t Baud;
  uint16_t DataBits, StopBits;
  char Parity;
  uint16_t Divisor;
  uint8_t LineControl;
};

TEST_F(PortTableTest, DivisorAndLineControl) {
  const FramingCase cases[] = {
      {"50 baud", 50, 8, 1, 'N', 2304, 0x03},
      {"2400 8N1", 2400, 8, 1, 'N', 48, 0x03},
      {"33600 truncates to 38400", 33600, 8, 1, 'N', 3, 0x03},
      {"38400", 38400, 8, 1, 'N', 3, 0x03},
      {"115200", 115200, 8, 1, 'N', 1, 0x03},
      {"7E1", 9600, 7, 1, 'E', 12, 0x1A},
      {"lower-case e", 9600, 7, 1, 'e', 12, 0x1A},
      {"5O2", 9600, 5, 2, 'O', 12, 0x0C},
      {"mark parity", 9600, 8, 1, '1', 12, 0x2B},
      {"space parity, 2 stop", 9600, 6, 2, '0', 12, 0x3D},
  };
  Attach(1);

  for (const FramingCase& c : cases) {
    SCOPED_TRACE(c.Name);
    ASSERT_TRUE(OpenPort(1, c.Baud, c.DataBits, c.StopBits, c.Parity));
    EXPECT_EQ(UartAtCom(1)->Divisor, c.Divisor);
    EXPECT_EQ(UartAtCom(1)->Lcr, c.LineControl);
    ClosePort(1);
  }
}

struct OpenFailCase {
  const char* Name;
  uint16_t Port;
  int32_t Baud;
  uint16_t DataBits, StopBits;
  char Parity;
  uint16_t InSize, OutSize;
  uint32_t Heap;      // 0: the default heap
  bool LineAttached;  // a UART answers at the port
  bool FifosOn;
  uint8_t Code;
};

TEST_F(PortTableTest, OpenFailuresSetComError) {
  const OpenFailCase cases[] = {
      {"port 0", 0, 2400, 8, 1, 'N', 4096, 2, 0, true, false, 1},
      {"port 5", 5, 2400, 8, 1, 'N', 4096, 2, 0, true, false, 1},
      {"baud 49", 1, 49, 8, 1, 'N', 4096, 2, 0, true, false, 2},
      {"baud 115201", 1, 115201, 8, 1, 'N', 4096, 2, 0, true, false, 2},
      {"negative baud", 1, -2400, 8, 1, 'N', 4096, 2, 0, true, false, 2},
      {"4 data bits", 1, 2400, 4, 1, 'N', 4096, 2, 0, true, false, 3},
      {"9 data bits", 1, 2400, 9, 1, 'N', 4096, 2, 0, true, false, 3},
      {"0 stop bits", 1, 2400, 8, 0, 'N', 4096, 2, 0, true, false, 4},
      {"3 stop bits", 1, 2400, 8, 3, 'N', 4096, 2, 0, true, false, 4},
      {"parity M", 1, 2400, 8, 1, 'M', 4096, 2, 0, true, false, 5},
      {"parity S", 1, 2400, 8, 1, 'S', 4096, 2, 0, true, false, 5},
      {"InSize 1", 1, 2400, 8, 1, 'N', 1, 2, 0, true, false, 6},
      {"InSize 32768", 1, 2400, 8, 1, 'N', 32768, 2, 0, true, false, 6},
      {"OutSize 1", 1, 2400, 8, 1, 'N', 4096, 1, 0, true, false, 6},
      {"no heap for the input ring", 1, 2400, 8, 1, 'N', 4096, 2, 2048, true, false, 7},
      {"no heap for both rings", 1, 2400, 8, 1, 'N', 4096, 4096, 6144, true, false, 7},
      {"nothing at the address", 1, 2400, 8, 1, 'N', 4096, 2, 0, false, false, 8},
      {"16550 with FIFOs on", 1, 2400, 8, 1, 'N', 4096, 2, 0, true, true, 8},
      // The first failure wins: validation runs before the UART check.
      {"bad baud and no UART", 1, 10, 8, 1, 'N', 4096, 2, 0, false, false, 2},
  };
  for (const OpenFailCase& c : cases) {
    SCOPED_TRACE(c.Name);
    ResetMachineForTests();
    UseVirtualClock(10 * 3600, 2026, 1, 5);
    ExitChain = nullptr;
    if (c.Heap) SetHeapSize(c.Heap);
    TestLine& line = Lines[1];
    line = TestLine{};
    if (c.LineAttached) AttachUartLine(1, &line);
    if (c.FifosOn) AddDeviceStep(FifosOnCom1);
    InitPorts();
    PortTable[1].InSize = c.InSize;
    PortTable[1].OutSize = c.OutSize;
    uint32_t freeBefore = HeapLargestFreeBlock();
    InterruptHandler vectorBefore = GetInterruptVector(0x0C);
    if (c.LineAttached) UartAtCom(1)->Write(1, 0x05);

    EXPECT_FALSE(OpenPort(c.Port, c.Baud, c.DataBits, c.StopBits, c.Parity));
    EXPECT_EQ(ComError, c.Code);
    EXPECT_FALSE(PortTable[1].IsOpen);
    EXPECT_EQ(PortTable[1].InBuf, nullptr);
    EXPECT_EQ(PortTable[1].OutBuf, nullptr);
    EXPECT_EQ(HeapLargestFreeBlock(), freeBefore);
    EXPECT_EQ(GetInterruptVector(0x0C), vectorBefore);
    EXPECT_EQ(ChainSlots[1].PortCount, 0);
    if (c.Code == 1) {
      EXPECT_EQ(UartAtCom(1)->Ier, 0x05) << "no register written";
      EXPECT_TRUE(line.ModemOutputs.empty());
    }
    DetachAllUartsForTests();
  }
}

TEST_F(PortTableTest, TheProbeRefusesAnIirWithAnyOfBits3To7) {
  Attach(1);
  AddDeviceStep(FifosOnCom1);
  for (int bit = 3; bit <= 7; ++bit) {
    SCOPED_TRACE("bit " + std::to_string(bit));
    IirOnCom1 = uint8_t(0x01 | (1 << bit));
    EXPECT_FALSE(Open(1));
    EXPECT_EQ(ComError, 8);
    EXPECT_FALSE(PortTable[1].IsOpen);
  }
  // An 8250 with its interrupts off reads 01h and opens.
  IirOnCom1 = 0x01;
  EXPECT_TRUE(Open(1));
  EXPECT_EQ(ComError, 0);
  ClosePort(1);
  IirOnCom1 = 0xC1;
}

TEST_F(PortTableTest, NoFreeSlotReleasesTheRings) {
  Attach(1);

  for (uint16_t slot = 1; slot <= 4; ++slot) {
    ChainSlots[slot].PortCount = 1;
    ChainSlots[slot].IntVector = 0x70;
  }
  uint32_t freeBefore = HeapLargestFreeBlock();
  EXPECT_FALSE(Open(1));
  EXPECT_EQ(ComError, 9);
  EXPECT_FALSE(PortTable[1].IsOpen);
  EXPECT_EQ(PortTable[1].InBuf, nullptr);
  EXPECT_EQ(PortTable[1].OutBuf, nullptr);
  EXPECT_EQ(HeapLargestFreeBlock(), freeBefore);
  for (uint16_t slot = 1; slot <= 4; ++slot) ChainSlots[slot].PortCount = 0;
}

TEST_F(PortTableTest, SuppliedStorageIsUsedAndKept) {
  Attach(1);

  SetHeapSize(64);
  static uint8_t in[4096], out[4096];
  PortTable[1].InBuf = in;
  PortTable[1].OutBuf = out;
  ASSERT_TRUE(Open(1));
  EXPECT_EQ(PortTable[1].InBuf, in);
  EXPECT_FALSE(PortTable[1].InBufOwned);
  ClosePort(1);
  EXPECT_EQ(PortTable[1].InBuf, in);
  EXPECT_EQ(PortTable[1].OutBuf, out);
  EXPECT_EQ(HeapLargestFreeBlock(), 64u);
}

struct SharedVectorCase {
  uint16_t First, Second;
  uint8_t Vector, Irq;
};

TEST_F(PortTableTest, PortsOfOneVectorShareASlot) {
  const SharedVectorCase cases[] = {{1, 3, 0x0C, 4}, {2, 4, 0x0B, 3}};
  for (const SharedVectorCase& c : cases) {
    SCOPED_TRACE(c.First);
    Attach(c.First);
    Attach(c.Second);
    InterruptHandler original = GetInterruptVector(c.Vector);
    uint32_t freeBefore = HeapLargestFreeBlock();

    ASSERT_TRUE(Open(c.First));
    ASSERT_TRUE(Open(c.Second));
    uint8_t slot = PortTable[c.First].ChainIndex;
    EXPECT_EQ(PortTable[c.Second].ChainIndex, slot);
    EXPECT_EQ(ChainSlots[slot].PortCount, 2);
    EXPECT_EQ(ChainSlots[slot].SavedVector, original);
    EXPECT_NE(GetInterruptVector(c.Vector), original);
    EXPECT_EQ(MasterPic.Imr & (1 << c.Irq), 0);

    ClosePort(c.First);
    EXPECT_EQ(ChainSlots[slot].PortCount, 1);
    EXPECT_EQ(ChainSlots[slot].PortList[1], c.Second);
    EXPECT_NE(GetInterruptVector(c.Vector), original);
    EXPECT_EQ(MasterPic.Imr & (1 << c.Irq), 0);

    ClosePort(c.Second);
    EXPECT_EQ(ChainSlots[slot].PortCount, 0);
    EXPECT_EQ(GetInterruptVector(c.Vector), original);
    EXPECT_NE(MasterPic.Imr & (1 << c.Irq), 0);
    EXPECT_EQ(HeapLargestFreeBlock(), freeBefore);
    DetachAllUartsForTests();
  }
}

TEST_F(PortTableTest, TwoVectorsTakeTwoSlots) {
  Attach(1);
  Attach(2);
  ASSERT_TRUE(Open(1));
  ASSERT_TRUE(Open(2));
  EXPECT_EQ(PortTable[1].ChainIndex, 1);
  EXPECT_EQ(PortTable[2].ChainIndex, 2);
  EXPECT_EQ(GetInterruptVector(0x0C), &ChainEntry1);
  EXPECT_EQ(GetInterruptVector(0x0B), &ChainEntry2);
}

TEST_F(PortTableTest, CloseKeepsModemLinesAndDrains) {
  TestLine& line = Attach(1);

  DoorSettings(1);
  uint32_t freeBefore = HeapLargestFreeBlock();
  ASSERT_TRUE(Open(1));
  ASSERT_TRUE(PutByte(1, 'A'));
  ASSERT_TRUE(PutByte(1, 'B'));
  ClosePort(1);
  EXPECT_EQ(line.Sent, "AB");
  EXPECT_EQ(UartAtCom(1)->Mcr & 0x03, 0x03) << "DTR and RTS stay on";
  EXPECT_EQ(UartAtCom(1)->Ier, 0);
  EXPECT_FALSE(PortTable[1].IsOpen);
  EXPECT_EQ(HeapLargestFreeBlock(), freeBefore);
  EXPECT_NE(PortTable[1].LineStatus, 0x80);

  // Closing again changes nothing.
  size_t outputsBefore = line.ModemOutputs.size();
  ClosePort(1);
  EXPECT_EQ(line.ModemOutputs.size(), outputsBefore);
  EXPECT_EQ(HeapLargestFreeBlock(), freeBefore);
}

TEST_F(PortTableTest, DrainGivesUpAfterAStall) {
  TestLine& line = Attach(1);
  line.Sendable = false;
  DoorSettings(1);
  ASSERT_TRUE(Open(1));
  ASSERT_TRUE(PutByte(1, 'A'));
  ASSERT_TRUE(PutByte(1, 'B'));
  int64_t before = ClockMillis();
  ClosePort(1);
  EXPECT_GE(ClockMillis() - before, StallCount);
  EXPECT_EQ(PortTable[1].LineStatus, 0x80);
  EXPECT_FALSE(PortTable[1].IsOpen);
  EXPECT_EQ(PortTable[1].OutBuf, nullptr);
}

TEST_F(PortTableTest, ReopenClosesFirstAndTakesNewSettings) {
  Attach(1);

  uint32_t freeBefore = HeapLargestFreeBlock();
  ASSERT_TRUE(Open(1, 2400));
  PortTable[1].OutSize = 2;
  ASSERT_TRUE(Open(1, 9600));
  EXPECT_EQ(UartAtCom(1)->Divisor, 12);
  EXPECT_EQ(ChainSlots[1].PortCount, 1);
  EXPECT_EQ(HeapLargestFreeBlock(), freeBefore - 4096 - 2);
  ClosePort(1);
  EXPECT_EQ(HeapLargestFreeBlock(), freeBefore);
}

TEST_F(PortTableTest, ExitStepClosesEveryPortAndPutsBackTheChain) {
  ExitChain = [] {};
  ExitStep earlier = ExitChain;
  InitPorts();
  Attach(1);
  Attach(4);
  ASSERT_TRUE(Open(1));
  ASSERT_TRUE(Open(4));
  ClosePortsAtExit();
  EXPECT_FALSE(PortTable[1].IsOpen);
  EXPECT_FALSE(PortTable[4].IsOpen);
  EXPECT_EQ(ExitChain, earlier);
  ExitChain = nullptr;
}

}  // namespace
