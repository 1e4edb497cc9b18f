#pragma once
// The 8250/16450 UART (no FIFO; FCR writes ignored). All state in one
// struct, register access in one Read and one Write, and one Update that
// recomputes IIR and the request line after every access.
#include <cstdint>

#include "platform/pc/pic8259.h"

// Where the four COM ports' UARTs sit on the PC: the base address of their
// eight registers and the 8259 request line they drive (COM1 and COM3 share
// IRQ 4, COM2 and COM4 IRQ 3).
struct ComPortWiring {
  uint16_t Base;
  int Irq;
};
constexpr ComPortWiring ComPortWirings[4] = {{0x3F8, 4}, {0x2F8, 3}, {0x3E8, 4}, {0x2E8, 3}};

// The registers' bits and IIR's values, for the inline accesses below and
// the UART's own code.
namespace UartBits {
// LSR bits
inline constexpr uint8_t DataReady = 0x01;
inline constexpr uint8_t Overrun = 0x02;
inline constexpr uint8_t ErrorBits = 0x1E;  // overrun, parity, framing, break
inline constexpr uint8_t ThrEmpty = 0x20;
inline constexpr uint8_t TxEmpty = 0x40;

// IER bits
inline constexpr uint8_t IerReceive = 0x01;
inline constexpr uint8_t IerThrEmpty = 0x02;
inline constexpr uint8_t IerLineStatus = 0x04;
inline constexpr uint8_t IerModem = 0x08;

// MCR bits
inline constexpr uint8_t McrDtr = 0x01;
inline constexpr uint8_t McrRts = 0x02;
inline constexpr uint8_t McrOut1 = 0x04;
inline constexpr uint8_t McrOut2 = 0x08;
inline constexpr uint8_t McrLoop = 0x10;
inline constexpr uint8_t McrOutputs = 0x0F;  // DTR, RTS, OUT1, OUT2

// MSR bits: the deltas in the low nibble, the levels in the high one
inline constexpr uint8_t MsrDeltaCts = 0x01;
inline constexpr uint8_t MsrDeltaDsr = 0x02;
inline constexpr uint8_t MsrTrailingRi = 0x04;
inline constexpr uint8_t MsrDeltaDcd = 0x08;
inline constexpr uint8_t MsrDeltas = 0x0F;
inline constexpr uint8_t MsrCts = 0x10;
inline constexpr uint8_t MsrDsr = 0x20;
inline constexpr uint8_t MsrRi = 0x40;
inline constexpr uint8_t MsrDcd = 0x80;
inline constexpr uint8_t MsrLevels = 0xF0;

// IIR values: the cause of highest priority, or none
inline constexpr uint8_t IirModemStatus = 0x00;
inline constexpr uint8_t IirNone = 0x01;
inline constexpr uint8_t IirThrEmpty = 0x02;
inline constexpr uint8_t IirReceived = 0x04;
inline constexpr uint8_t IirLineStatus = 0x06;

// LSR's bits that come with a received byte: parity, framing, break
inline constexpr uint8_t ReceiveErrorBits = 0x1C;

inline constexpr uint8_t LcrDivisorLatch = 0x80;
}  // namespace UartBits

// The UART's rate: its clock gives 115200 baud over the divisor, and a
// divisor of 0 divides by 65536.
constexpr int32_t UartClockBaud = 115200;
constexpr int32_t DivisorValue(uint16_t divisor) {
  return divisor == 0 ? 65536 : divisor;
}
constexpr int32_t BaudOfDivisor(uint16_t divisor) {
  return UartClockBaud / DivisorValue(divisor);
}
// The bits of one character on the wire as LCR frames it: a start bit, five
// to eight data bits, a parity bit when parity is on, one stop bit or two
// (two also with five data bits, where the chip sends one and a half).
constexpr int FrameBits(uint8_t lcr) {
  return 1 + 5 + (lcr & 0x03) + ((lcr & 0x08) ? 1 : 0) + ((lcr & 0x04) ? 2 : 1);
}
// One character's time on the wire, in microseconds (rounded down).
constexpr int64_t CharacterTimeUs(uint16_t divisor, uint8_t lcr) {
  return int64_t(DivisorValue(divisor)) * FrameBits(lcr) * 1000000 / UartClockBaud;
}

// What a UART's serial side is wired to (a virtual modem in front of a host
// line, or a real tty). Implemented in platform/host.
struct UartLine {
  virtual ~UartLine() = default;
  // May the UART hand over a transmitted byte now? (Pacing at the divisor's
  // rate answers false until the byte time has passed.)
  virtual bool CanSend() = 0;
  virtual void Send(uint8_t byte) = 0;
  // The next received byte, if one is there; the line holds it back until
  // the UART asks again (after RBR has been read).
  virtual bool Receive(uint8_t& byte) = 0;
  // A received byte waits on the line's side for RBR (the machine must not
  // idle while one does). Lines that cannot tell keep the default.
  virtual bool ReceiveWaiting() { return false; }
  // Line-status error bits that came with the byte Receive just handed over
  // (04h parity, 08h framing, 10h break; a break's byte is 0). Lines that
  // never see errors keep the default.
  virtual uint8_t ReceiveStatus() { return 0; }
  // MSR input bits now: 10h CTS, 20h DSR, 40h RI, 80h DCD.
  virtual uint8_t ModemInputs() = 0;
  // MCR output bits changed: 01h DTR, 02h RTS, 04h OUT1, 08h OUT2.
  virtual void SetModemOutputs(uint8_t mcr) = 0;
  // The divisor or line control changed (rate and framing for a real tty,
  // byte time for a paced line).
  virtual void SetFraming(uint16_t divisor, uint8_t lcr) = 0;

  // A line that sets Changed whenever it may have something new for the
  // UART (a received byte, a modem reply, other modem inputs) lets the UART
  // leave it alone at the checkpoints in between, which far outnumber the
  // bytes. Changed starts set, so the first step looks. A line that leaves
  // TellsChanges off is looked at at every step.
  bool TellsChanges = false;
  bool Changed = true;
};

struct Uart8250 {
  // On a real line the next byte takes a character time to arrive. Here
  // that time is counted in steps outside interrupt handlers with RBR free:
  // more than the door's key loop makes for each byte it takes from its
  // ring (six), so a burst never overfills the ring, and far less than a
  // character time at any rate the driver sets.
  static constexpr int ReceiveGapSteps = 8;

  UartLine* Line = nullptr;
  int Irq = 4;
  uint8_t IrqBit = 0x10;  // Irq's bit at the 8259, kept with it

  uint8_t Rbr = 0, Thr = 0, Ier = 0, Lcr = 0, Mcr = 0, Lsr = 0x60, Msr = 0, Scratch = 0;
  uint16_t Divisor = 12;
  bool ThrFull = false;              // a byte waits in THR for the line
  bool ThrEmptyPending = false;      // THR-empty interrupt cause
  uint8_t MsrLast = 0;               // modem inputs at the last look, for the delta bits
  int ReceiveGap = ReceiveGapSteps;  // steps since the last byte arrived
  uint8_t Iir = UartBits::IirNone;
  bool Request = false;
  // The other UART with a line on the same request line, if any (kept by
  // AttachUartLine): the two drive it together.
  const Uart8250* Partner = nullptr;
  // The last step found nothing new on the line (no byte for RBR, none
  // waiting, the modem inputs followed) and the line tells its changes: until
  // it tells one, or the door writes a register other than THR, the line has
  // nothing for the receiver or MSR, and a step need not ask it.
  bool LineQuiet = false;
  // The last step found nothing to send and nothing new on the line: until
  // the line changes or the door touches a register, steps have nothing to do.
  bool Settled = false;
  // A step may find something to do (the line attached).
  bool HasWork() const { return !Settled || Line->Changed; }

  // A read that changes nothing is answered inline, at the port access:
  // IIR with no THR empty for the read to clear, MSR of a line that
  // has told no change since the last step followed it, with no delta bits
  // (MsrDeltas).
  [[gnu::always_inline]] uint8_t Read(uint8_t offset) {
    if ((offset & 7) == 2) return Iir != UartBits::IirThrEmpty ? Iir : ReadThrEmptyCause();
    if ((offset & 7) == 6 && LineQuiet && !Line->Changed && !(Msr & UartBits::MsrDeltas))
      return Msr;
    return ReadRegister(offset);
  }
  uint8_t ReadRegister(uint8_t offset);
  // An IIR read while it reports THR empty: the read clears that cause.
  // Only a read that reports THR empty clears it: a driver that finds
  // received data first must still see THR empty on its next look. IIR is
  // current after every access and step, so its report says no line status
  // or received data cause is there: only a modem status one can follow.
  // Inline at the access, so its small work needs no call: with a modem
  // status cause the request stays as it is (OUT2 decides it, as before);
  // without, it drops, and the request line with it unless the other UART
  // on the line holds it up (the line was high while this UART requested).
  [[gnu::always_inline]] uint8_t ReadThrEmptyCause() {
    ThrEmptyPending = false;
    if ((Ier & UartBits::IerModem) && (Msr & UartBits::MsrDeltas)) {
      Iir = UartBits::IirModemStatus;
    } else {
      Iir = UartBits::IirNone;
      Request = false;
      if (!(Partner && Partner->Request)) MasterPic.Lower(IrqBit);
    }
    return UartBits::IirThrEmpty;
  }
  // A byte for THR (offset 0 with LCR's divisor latch bit clear), the
  // write the door makes for every byte it sends, goes to WriteThr; every
  // other write to WriteRegister.
  [[gnu::always_inline]] void Write(uint8_t offset, uint8_t value) {
    if ((offset & 7) == 0 && !(Lcr & UartBits::LcrDivisorLatch)) return WriteThr(value);
    WriteRegister(offset, value);
  }
  void WriteThr(uint8_t value);
  void WriteRegister(uint8_t offset, uint8_t value);
  // At a checkpoint: move a byte to and from the line, follow the modem
  // inputs. Returns true when anything moved; awake is set while a received
  // byte waits its turn for RBR.
  bool Step(bool* awake = nullptr);
  // The last step left a received byte on the line, RBR free for it.
  bool HeldForRbr = false;
  // Recompute IIR and the request line; drive the 8259.
  void Update();
  // The line's side of a step (what it found, as bits).
  int StepReceive(bool rbrFree);
  void Reset();
};

// The UART at COM port n (1..4), or nullptr when no line is attached there.
Uart8250* UartAtCom(int com);
// The bus's decode: the UART with a line whose eight registers hold the
// address, or nullptr (a table by the address's block of eight, kept by
// AttachUartLine, so a port access goes straight to its device). The table
// spans every address, so the decode is one load; only its first page,
// where the COM ports sit, is ever written, and the rest takes no memory.
constexpr int UartBlockCount = 0x10000 >> 3;
extern Uart8250* UartBlocks[UartBlockCount];
inline Uart8250* UartAtAddress(uint16_t address) {
  return UartBlocks[unsigned(address) >> 3];
}
// Whether a UART may answer at the address (one of the COM ports' blocks):
// an access at a fixed address elsewhere (the 8259's) needs no decode.
constexpr bool MayBeUartAddress(uint16_t address) {
  for (const ComPortWiring& wiring : ComPortWirings) {
    if ((address & ~7u) == wiring.Base) return true;
  }
  return false;
}
// Attach a line to COM port n: the UART answers at its base address from
// now on. nullptr detaches it.
void AttachUartLine(int com, UartLine* line);

// Detach every line and put the four UARTs back to power-on (for tests).
void DetachAllUartsForTests();
