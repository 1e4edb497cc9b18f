#include "serial/interrupt_service.h"

#include "base/door_state.h"
#include "platform/pc/delay.h"
#include "platform/pc/interrupts.h"
#include "platform/pc/io_bus.h"
#include "serial/port_table.h"
#include "serial/uart_registers.h"

namespace {

constexpr uint8_t IirLineStatus = 0x06;
constexpr uint8_t IirReceived = 0x04;
constexpr uint8_t IirTransmitEmpty = 0x02;
constexpr uint8_t IirModemStatus = 0x00;

constexpr uint8_t LsrFramingError = 0x08;
constexpr uint8_t LsrBreak = 0x10;

constexpr uint8_t LineStatusOverflow = 0x02;
constexpr uint8_t LineStatusTimeOut = 0x80;

bool ValidPort(uint16_t port) {
  return port >= 1 && port <= 4;
}

uint16_t RingCount(uint16_t head, uint16_t tail, uint16_t size) {
  return head >= tail ? uint16_t(head - tail) : uint16_t(size - tail + head);
}

bool PacesRemote(const PortRecord& rec) {
  return rec.PaceByXonXoff || rec.PaceByRts || rec.PaceByDtr;
}

void FollowModemLines(uint16_t port) {
  PortRecord& rec = PortTable[port];
  rec.ModemStatus = PortIn(rec.IoBase + UartMsr);
  rec.CtsHold = rec.WatchCts && !(rec.ModemStatus & MsrCts);
  rec.DsrHold = rec.WatchDsr && !(rec.ModemStatus & MsrDsr);
  rec.DcdHold = rec.WatchDcd && !(rec.ModemStatus & MsrDcd);
  if (rec.CtsHold || rec.DsrHold || rec.DcdHold || rec.XoffReceived) {
    rec.SendAllowed = false;
  } else if (!rec.SendAllowed) {
    StartTransmit(port);
  }
  if (rec.ModemHook) rec.ModemHook(port);
}

void TakeReceivedByte(uint16_t port) {
  PortRecord& rec = PortTable[port];
  uint8_t b = PortIn(rec.IoBase + UartData);
  bool control = b == Xon || b == Xoff;
  if (rec.KeepXonXoff || !control) {
    uint16_t next = uint16_t(rec.InHead + 1);
    if (next >= rec.InSize) next = 0;
    if (next == rec.InTail) {
      // The ring is full: this byte is lost, the stored ones stay.
      rec.LineStatus = LineStatusOverflow;
      if (rec.ErrorHook) rec.ErrorHook(port);
    } else {
      rec.InBuf[rec.InHead] = b;
      rec.InHead = next;
    }
    if (PacesRemote(rec) && rec.RemoteEnabled &&
        RingCount(rec.InHead, rec.InTail, rec.InSize) > rec.InSize - rec.InSize / 4) {
      StopRemote(port);
    }
  }
  if (rec.ObeyXonXoff) {
    if (b == Xoff) {
      rec.SendAllowed = false;
      rec.XoffReceived = true;
    } else if (b == Xon) {
      rec.XoffReceived = false;
      if (!rec.CtsHold && !rec.DsrHold && !rec.DcdHold) StartTransmit(port);
    }
  }
}

void FeedTransmitter(uint16_t port) {
  PortRecord& rec = PortTable[port];
  if (rec.PendingControl != 0) {
    PortOut(rec.IoBase + UartData, rec.PendingControl);
    rec.PendingControl = 0;
  } else if (rec.OutHead != rec.OutTail && rec.SendAllowed) {
    PortOut(rec.IoBase + UartData, rec.OutBuf[rec.OutTail]);
    uint16_t next = uint16_t(rec.OutTail + 1);
    rec.OutTail = next >= rec.OutSize ? 0 : next;
  } else {
    // No transmit interrupt comes again until a byte is written directly.
    rec.TxIdle = true;
  }
}

// Handles every pending cause until the UART reports nothing more; true
// when there was anything.
bool ServicePort(uint16_t port) {
  PortRecord& rec = PortTable[port];
  for (bool served = false;; served = true) {
    uint8_t cause = PortIn(rec.IoBase + UartIir);
    switch (cause) {
      case IirLineStatus:
        rec.LineStatus = PortIn(rec.IoBase + UartLsr);
        if (rec.LineStatus & LsrBreak) {
          // A break comes with a zero byte and a framing error; neither is data.
          rec.LineStatus &= uint8_t(~LsrFramingError);
          PortIn(rec.IoBase + UartData);
        }
        if (rec.ErrorHook) rec.ErrorHook(port);
        break;
      case IirReceived:
        TakeReceivedByte(port);
        break;
      case IirTransmitEmpty:
        FeedTransmitter(port);
        break;
      case IirModemStatus:
        FollowModemLines(port);
        break;
      default:
        return served;
    }
  }
}

void SendControl(uint16_t port, uint8_t control) {
  PortRecord& rec = PortTable[port];
  DisableInterrupts();
  if (rec.TxIdle) {
    PortOut(rec.IoBase + UartData, control);
  } else {
    rec.PendingControl = control;
  }
  EnableInterrupts();
}

void SetModemControlBit(uint16_t port, uint8_t bit, bool on) {
  if (!ValidPort(port)) return;
  PortRecord& rec = PortTable[port];
  uint8_t mcr = PortIn(rec.IoBase + UartMcr);
  mcr = on ? uint8_t(mcr | bit) : uint8_t(mcr & ~bit);
  PortOut(rec.IoBase + UartMcr, mcr);
}

}  // namespace

void ChainEntry1() {
  ServiceChain(1);
}
void ChainEntry2() {
  ServiceChain(2);
}
void ChainEntry3() {
  ServiceChain(3);
}
void ChainEntry4() {
  ServiceChain(4);
}

void ServiceChain(uint16_t slot) {
  EnableInterrupts();
  if (slot >= 1 && slot <= 4) {
    ChainSlot& chain = ChainSlots[slot];
    // A close may have emptied the slot while this interrupt was on its way.
    if (chain.PortCount > 0) {
      chain.NextStart += 1;
      if (chain.NextStart > chain.PortCount) chain.NextStart = 1;
      // The 8259 sees only edges: a cause that comes up on a port already
      // visited while another still holds the shared line high makes none,
      // so the pass goes round again until a whole round finds nothing.
      bool served;
      do {
        served = false;
        uint16_t i = chain.NextStart;
        do {
          if (ServicePort(chain.PortList[i])) served = true;
          i += 1;
          if (i > chain.PortCount) i = 1;
        } while (i != chain.NextStart);
      } while (served);
    }
  }
  DisableInterrupts();
  PortOut(PicCommandPort, PicEndOfInterrupt);
}

void StartTransmit(uint16_t port) {
  if (!ValidPort(port)) return;
  PortRecord& rec = PortTable[port];
  rec.SendAllowed = true;
  DisableInterrupts();
  if (rec.OutHead != rec.OutTail && rec.TxIdle) {
    PortOut(rec.IoBase + UartData, rec.OutBuf[rec.OutTail]);
    uint16_t next = uint16_t(rec.OutTail + 1);
    rec.OutTail = next >= rec.OutSize ? 0 : next;
    rec.TxIdle = false;
  }
  EnableInterrupts();
}

void ResumeRemote(uint16_t port) {
  if (!ValidPort(port)) return;
  PortRecord& rec = PortTable[port];
  if (rec.RemoteEnabled) return;
  if (rec.PaceByXonXoff) SendControl(port, Xon);
  if (rec.PaceByDtr) SetDtr(port, true);
  if (rec.PaceByRts) SetRts(port, true);
  rec.RemoteEnabled = true;
}

void StopRemote(uint16_t port) {
  if (!ValidPort(port)) return;
  PortRecord& rec = PortTable[port];
  if (!rec.RemoteEnabled) return;
  if (rec.PaceByXonXoff) SendControl(port, Xoff);
  if (rec.PaceByDtr) SetDtr(port, false);
  if (rec.PaceByRts) SetRts(port, false);
  rec.RemoteEnabled = false;
}

void SetDtr(uint16_t port, bool on) {
  SetModemControlBit(port, McrDtr, on);
}
void SetRts(uint16_t port, bool on) {
  SetModemControlBit(port, McrRts, on);
}

void FlushInput(uint16_t port) {
  if (!ValidPort(port)) return;
  PortRecord& rec = PortTable[port];
  DisableInterrupts();
  rec.InHead = 0;
  rec.InTail = 0;
  EnableInterrupts();
  ResumeRemote(port);
}

bool PutByte(uint16_t port, uint8_t b) {
  // A port that is not open has no ring to queue into.
  if (!ValidPort(port) || !PortTable[port].IsOpen) return false;
  PortRecord& rec = PortTable[port];
  int32_t count = StallCount;
  uint16_t next = uint16_t(rec.OutHead + 1);
  if (next >= rec.OutSize) next = 0;
  // Progress does not restart the count: one call waits at most StallCount ms.
  while (next == rec.OutTail && count > 0) {
    WaitOneMillisecond();
    count -= 1;
  }
  if (count > 0) {
    DisableInterrupts();
    if (rec.SendAllowed && rec.TxIdle) {
      // The UART raises no transmit interrupt while idle, so the first byte
      // must be written directly.
      PortOut(rec.IoBase + UartData, b);
      rec.TxIdle = false;
    } else {
      rec.OutBuf[rec.OutHead] = b;
      rec.OutHead = next;
    }
    EnableInterrupts();
    return true;
  }
  rec.LineStatus = LineStatusTimeOut;
  if (rec.ErrorHook) rec.ErrorHook(port);
  return false;
}

bool GetByte(uint16_t port, uint8_t& b) {
  if (!ValidPort(port) || !PortTable[port].IsOpen) return false;
  PortRecord& rec = PortTable[port];
  bool result = false;
  if (rec.InHead != rec.InTail) {
    // Only the main flow moves InTail, so the byte can be read first.
    b = rec.InBuf[rec.InTail];
    DisableInterrupts();
    uint16_t next = uint16_t(rec.InTail + 1);
    rec.InTail = next >= rec.InSize ? 0 : next;
    EnableInterrupts();
    result = true;
  }
  if (!rec.RemoteEnabled && PacesRemote(rec)) {
    DisableInterrupts();
    uint16_t count = RingCount(rec.InHead, rec.InTail, rec.InSize);
    EnableInterrupts();
    if (count < rec.InSize / 2) ResumeRemote(port);
  }
  return result;
}

bool InputWaiting() {
  uint16_t port = DoorState.ComPort;
  if (!ValidPort(port)) return false;
  return PortTable[port].InHead != PortTable[port].InTail;
}
