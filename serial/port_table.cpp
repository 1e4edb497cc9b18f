#include "serial/port_table.h"

#include "platform/dos/exit.h"
#include "platform/pc/delay.h"
#include "platform/pc/heap.h"
#include "platform/pc/io_bus.h"
#include "serial/interrupt_service.h"
#include "serial/uart_registers.h"

PortRecord PortTable[5];
ChainSlot ChainSlots[5];
uint8_t ComError = 0;

namespace {

// The exit step that was at the head of the chain before InitPorts.
ExitStep StepBeforePorts = nullptr;

constexpr InterruptHandler ChainEntries[5] = {nullptr, ChainEntry1, ChainEntry2, ChainEntry3,
                                              ChainEntry4};

// The sizes the rings were allocated with. A caller may set new sizes while
// the port is open for the next OpenPort, which closes it first; the close
// must give back the blocks it took, not blocks of the new sizes.
uint16_t InAllocated[5];
uint16_t OutAllocated[5];

void ReleaseOwnedRings(uint16_t port) {
  PortRecord& rec = PortTable[port];
  if (rec.InBufOwned && rec.InBuf) {
    HeapRelease(rec.InBuf, InAllocated[port]);
    rec.InBuf = nullptr;
  }
  if (rec.OutBufOwned && rec.OutBuf) {
    HeapRelease(rec.OutBuf, OutAllocated[port]);
    rec.OutBuf = nullptr;
  }
}

bool ParityKnown(char parity) {
  return parity == 'N' || parity == 'E' || parity == 'O' || parity == '1' || parity == '0';
}

uint8_t ParityBits(char parity) {
  switch (parity) {
    case 'O':
      return 0x08;
    case 'E':
      return 0x18;
    case '1':
      return 0x28;
    case '0':
      return 0x38;
    default:
      return 0x00;
  }
}

// The rings are tried together before either is taken for good, so that a
// port that opens never finds its second ring missing.
uint8_t CheckRingMemory(PortRecord& rec) {
  rec.InBufOwned = false;
  rec.OutBufOwned = false;
  uint8_t code = 0;
  void* trial = nullptr;
  if (rec.InBuf == nullptr) {
    if (rec.InSize > HeapLargestFreeBlock()) {
      code = 7;
    } else {
      trial = HeapAllocate(rec.InSize);
      rec.InBufOwned = true;
    }
  }
  if (code == 0 && rec.OutBuf == nullptr) {
    if (rec.OutSize > HeapLargestFreeBlock()) {
      code = 7;
    } else {
      rec.OutBufOwned = true;
    }
  }
  if (rec.InBufOwned) {
    if (trial) HeapRelease(trial, rec.InSize);
    rec.InBuf = nullptr;
  }
  return code;
}

uint8_t ValidateOpen(PortRecord& rec, int32_t baud, uint16_t dataBits, uint16_t stopBits,
                     char parity) {
  if (baud < 50 || baud > BaudNumerator) return 2;
  if (dataBits < 5 || dataBits > 8) return 3;
  if (stopBits < 1 || stopBits > 2) return 4;
  if (!ParityKnown(parity)) return 5;
  if (rec.InSize < 2 || rec.InSize > 32767 || rec.OutSize < 2 || rec.OutSize > 32767) return 6;
  return CheckRingMemory(rec);
}

// Joins the port to the slot of its vector, or takes a free slot for it.
// Returns false when no slot can serve it. With a shared slot interrupts are
// left disabled; the caller enables them once the UART is set up.
bool LinkIntoChain(uint16_t port) {
  PortRecord& rec = PortTable[port];
  uint8_t freeSlot = 0;
  bool found = false;
  for (rec.ChainIndex = 1; rec.ChainIndex <= 4; ++rec.ChainIndex) {
    ChainSlot& slot = ChainSlots[rec.ChainIndex];
    if (slot.PortCount > 0 && slot.IntVector == rec.IntVector) {
      found = true;
      break;
    }
    if (slot.PortCount == 0 && freeSlot == 0) freeSlot = rec.ChainIndex;
  }
  if (found) {
    ChainSlot& slot = ChainSlots[rec.ChainIndex];
    DisableInterrupts();
    slot.PortCount += 1;
    slot.PortList[slot.PortCount] = port;
    return true;
  }
  if (freeSlot == 0) return false;
  rec.ChainIndex = freeSlot;
  ChainSlot& slot = ChainSlots[freeSlot];
  slot.PortCount = 1;
  slot.PortList[1] = port;
  slot.IntVector = rec.IntVector;
  slot.SavedVector = GetInterruptVector(rec.IntVector);
  SetInterruptVector(rec.IntVector, ChainEntries[freeSlot]);
  PortOut(PicMaskPort, PortIn(PicMaskPort) & uint8_t(~(1u << rec.Irq)));
  return true;
}

void UnlinkFromChain(uint16_t port) {
  PortRecord& rec = PortTable[port];
  if (rec.ChainIndex < 1 || rec.ChainIndex > 4) return;
  ChainSlot& slot = ChainSlots[rec.ChainIndex];
  uint16_t i = 1;
  while (i < slot.PortCount && slot.PortList[i] != port) ++i;
  if (slot.PortCount == 0 || slot.PortList[i] != port) return;
  slot.PortList[i] = slot.PortList[slot.PortCount];
  slot.PortCount -= 1;
  if (slot.PortCount == 0) {
    PortOut(PicMaskPort, PortIn(PicMaskPort) | uint8_t(1u << rec.Irq));
    SetInterruptVector(slot.IntVector, slot.SavedVector);
  }
}

}  // namespace

void InitPorts() {
  for (uint16_t port = 1; port <= 4; ++port) {
    PortRecord& rec = PortTable[port];
    rec = PortRecord{};
    rec.Irq = ComIrq[port];
    rec.IntVector = ComVector[port];
    rec.IoBase = ComBase[port];
    rec.PaceByRts = true;
    rec.KeepXonXoff = true;
    rec.SendAllowed = true;
    rec.RemoteEnabled = true;
    rec.TxIdle = true;
    rec.InSize = 4096;
    rec.OutSize = 4096;
    rec.InBufOwned = true;
    rec.OutBufOwned = true;

    ChainSlot& slot = ChainSlots[port];
    slot = ChainSlot{};
    slot.NextStart = 1;
  }
  ComError = 0;
  StepBeforePorts = ExitChain;
  ExitChain = ClosePortsAtExit;
}

bool OpenPort(uint16_t port, int32_t baud, uint16_t dataBits, uint16_t stopBits, char parity) {
  if (port < 1 || port > 4) {
    ComError = 1;
    return false;
  }
  PortRecord& rec = PortTable[port];
  if (rec.IsOpen) {
    ClosePort(port);
  } else {
    PortOut(rec.IoBase + UartIer, 0x00);
    PortOut(rec.IoBase + UartMcr, 0x00);
  }

  ComError = 0;
  if (parity >= 'a' && parity <= 'z') parity = char(parity - 'a' + 'A');
  ComError = ValidateOpen(rec, baud, dataBits, stopBits, parity);
  // An 8250 or 16450 with its interrupts off reads 01h; nothing there reads
  // FFh, and a 16550 with its FIFOs left on sets bits 6 and 7.
  if (ComError == 0 && (PortIn(rec.IoBase + UartIir) & 0xF8) != 0) ComError = 8;
  if (ComError != 0) return false;

  if (rec.InBuf == nullptr) rec.InBuf = static_cast<uint8_t*>(HeapAllocate(rec.InSize));
  InAllocated[port] = rec.InSize;
  rec.InHead = rec.InTail = 0;
  if (rec.OutBuf == nullptr) rec.OutBuf = static_cast<uint8_t*>(HeapAllocate(rec.OutSize));
  OutAllocated[port] = rec.OutSize;
  rec.OutHead = rec.OutTail = 0;
  // The trial above makes this certain; a port without both rings must not open.
  if (rec.InBuf == nullptr || rec.OutBuf == nullptr) {
    ComError = 7;
    ReleaseOwnedRings(port);
    return false;
  }

  uint16_t divisor = uint16_t(BaudNumerator / baud);
  PortOut(rec.IoBase + UartLcr, 0x80);
  PortOut(rec.IoBase + UartIer, uint8_t(divisor >> 8));
  PortOut(rec.IoBase + UartData, uint8_t(divisor & 0xFF));

  uint8_t lineControl = uint8_t(dataBits - 5) | ParityBits(parity);
  if (stopBits == 2) lineControl |= 0x04;
  PortOut(rec.IoBase + UartLcr, lineControl);

  rec.LineStatus = PortIn(rec.IoBase + UartLsr);
  rec.ModemStatus = PortIn(rec.IoBase + UartMsr);
  PortIn(rec.IoBase + UartData);

  rec.XoffReceived = false;
  rec.TxIdle = true;
  rec.RemoteEnabled = true;

  if (!LinkIntoChain(port)) {
    ComError = 9;
    ReleaseOwnedRings(port);
    return false;
  }

  rec.IsOpen = true;
  PortOut(rec.IoBase + UartMcr, McrDtr | McrRts | McrOut2);
  // Received data, transmit holding register empty, line status, modem status.
  PortOut(rec.IoBase + UartIer, 0x0F);
  EnableInterrupts();

  rec.CtsHold = rec.WatchCts && !(rec.ModemStatus & MsrCts);
  rec.DsrHold = rec.WatchDsr && !(rec.ModemStatus & MsrDsr);
  rec.DcdHold = rec.WatchDcd && !(rec.ModemStatus & MsrDcd);
  rec.SendAllowed = !(rec.CtsHold || rec.DsrHold || rec.DcdHold);
  return true;
}

bool DrainOutput(PortRecord& rec) {
  int32_t stall = StallCount;
  uint16_t last = rec.OutTail;
  while (rec.OutHead != rec.OutTail && stall > 0) {
    stall -= 1;
    WaitOneMillisecond();
    if (rec.OutTail != last) {
      last = rec.OutTail;
      stall = StallCount;
    }
  }
  return stall > 0;
}

void ClosePort(uint16_t port) {
  if (port < 1 || port > 4) return;
  PortRecord& rec = PortTable[port];
  if (!rec.IsOpen) return;

  if (!DrainOutput(rec)) {
    rec.LineStatus = 0x80;
    if (rec.ErrorHook) rec.ErrorHook(port);
  }

  PortOut(rec.IoBase + UartIer, 0x00);
  UnlinkFromChain(port);
  ReleaseOwnedRings(port);
  rec.IsOpen = false;
}

void ClosePortsAtExit() {
  for (uint16_t port = 1; port <= 4; ++port) ClosePort(port);
  ExitChain = StepBeforePorts;
}
