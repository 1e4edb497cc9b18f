#include "platform/pc/uart8250.h"

#include "platform/pc/checkpoint.h"
#include "platform/pc/interrupts.h"
#include "platform/pc/pic8259.h"

namespace {

using namespace UartBits;

Uart8250 ComUarts[4];
bool StepRegistered = false;
// The UARTs with a line, in COM order: the only ones a step has work for.
Uart8250* Stepped[4] = {};
int SteppedCount = 0;
// The UART whose THR was written since the last step: the transmit step
// steps it alone. Any other UART with work has noted the devices due (a
// register write, a step that left work, a pump that found some), and such
// a checkpoint steps them all.
Uart8250* Transmitting = nullptr;

void ListSteppedUarts() {
  Transmitting = nullptr;
  SteppedCount = 0;
  for (Uart8250& uart : ComUarts) {
    if (uart.Line) Stepped[SteppedCount++] = &uart;
  }
  for (int i = 0; i < 4; ++i) {
    UartBlocks[ComPortWirings[i].Base >> 3] = ComUarts[i].Line ? &ComUarts[i] : nullptr;
    ComUarts[i].Partner = nullptr;
    for (int j = 0; j < 4; ++j) {
      if (j != i && ComUarts[j].Line && ComUarts[j].Irq == ComUarts[i].Irq)
        ComUarts[i].Partner = &ComUarts[j];
    }
  }
}

bool InLoopback(const Uart8250& uart) {
  return (uart.Mcr & McrLoop) != 0;
}

// The modem inputs as the UART sees them: in loopback DTR, RTS, OUT1 and
// OUT2 come back as DSR, CTS, RI and DCD.
uint8_t ModemInputsNow(Uart8250& uart) {
  if (InLoopback(uart)) {
    uint8_t m = uart.Mcr;
    return ((m & McrDtr) ? MsrDsr : 0) | ((m & McrRts) ? MsrCts : 0) | ((m & McrOut1) ? MsrRi : 0) |
           ((m & McrOut2) ? MsrDcd : 0);
  }
  return uart.Line ? (uart.Line->ModemInputs() & MsrLevels) : 0;
}

// Fold a change of the modem inputs into MSR: levels in the high nibble,
// deltas (kept until MSR is read) in the low one. RI reports its trailing edge.
bool FollowModemInputs(Uart8250& uart) {
  uint8_t now = ModemInputsNow(uart);
  uint8_t changed = now ^ uart.MsrLast;
  if (changed == 0) return false;
  uint8_t deltas = 0;
  if (changed & MsrCts) deltas |= MsrDeltaCts;
  if (changed & MsrDsr) deltas |= MsrDeltaDsr;
  if ((changed & MsrRi) && !(now & MsrRi)) deltas |= MsrTrailingRi;
  if (changed & MsrDcd) deltas |= MsrDeltaDcd;
  uart.MsrLast = now;
  uart.Msr = now | (uart.Msr & MsrDeltas) | deltas;
  return true;
}

// What the modem outputs are on the connector: a UART in loopback holds
// them inactive.
uint8_t ModemOutputs(const Uart8250& uart) {
  return InLoopback(uart) ? 0 : (uart.Mcr & McrOutputs);
}

void TellFraming(Uart8250& uart) {
  if (uart.Line) uart.Line->SetFraming(uart.Divisor, uart.Lcr);
}

// Move the received byte into RBR; a byte arriving while RBR is unread
// overwrites it (loopback only: lines hold their bytes back).
void ReceiveIntoRbr(Uart8250& uart, uint8_t byte, uint8_t status) {
  if (uart.Lsr & DataReady) uart.Lsr |= Overrun;
  uart.Rbr = byte;
  uart.Lsr |= DataReady | (status & ReceiveErrorBits);
}

// The request line after a change of Request.
[[gnu::always_inline]] inline void DriveRequestLine(Uart8250& uart) {
  // Two UARTs wired to one request line drive it together. The 8259 is
  // told only a change of the line's level (telling it the same level does
  // nothing there).
  const bool level = uart.Request || (uart.Partner && uart.Partner->Request);
  const uint8_t bit = uart.IrqBit;
  if (level == ((MasterPic.Lines & bit) != 0)) return;
  if (level)
    MasterPic.Raise(bit);
  else
    MasterPic.Lower(bit);
}

// The request from IIR; the 8259 is told a change of the line's level.
[[gnu::always_inline]] inline void DriveRequest(Uart8250& uart) {
  // Observed PC wiring, not the chip: OUT2 gates the UART's interrupt
  // output onto the bus, so without it no request reaches the 8259.
  uart.Request = (uart.Mcr & McrOut2) && uart.Iir != IirNone;
  DriveRequestLine(uart);
}

// IIR and the request line from the registers; the 8259 is told a change of
// the line's level. Inline in a step, out of line (Update) elsewhere.
[[gnu::always_inline]] inline void Recompute(Uart8250& uart) {
  // The causes in priority order, each looked at by its state first: LSR
  // has no error and no data far more often than not (every byte sent).
  if ((uart.Lsr & ErrorBits) && (uart.Ier & IerLineStatus))
    uart.Iir = IirLineStatus;
  else if ((uart.Lsr & DataReady) && (uart.Ier & IerReceive))
    uart.Iir = IirReceived;
  else if ((uart.Ier & IerThrEmpty) && uart.ThrEmptyPending)
    uart.Iir = IirThrEmpty;
  else if ((uart.Ier & IerModem) && (uart.Msr & MsrDeltas))
    uart.Iir = IirModemStatus;
  else
    uart.Iir = IirNone;
  DriveRequest(uart);
}

// IIR and the request line after THR's byte went to the line, nothing else
// changed. IIR was current (every access and step leaves it so), and did
// not report THR empty while the byte waited in THR (the write cleared
// that cause): the causes above THR empty stand as they were, and THR
// empty, when enabled, takes the place of a modem status cause or of none.
[[gnu::always_inline]] inline void RecomputeAfterThrTaken(Uart8250& uart) {
  static_assert(IirModemStatus < IirNone && IirNone < IirThrEmpty);
  if ((uart.Ier & IerThrEmpty) && uart.Iir <= IirNone) uart.Iir = IirThrEmpty;
  DriveRequest(uart);
}

// What stepping the UARTs leaves for the checkpoint to note, as bits.
constexpr int StepMoved = 1;      // a byte moved or the modem inputs changed
constexpr int StepHeldByte = 2;   // a received byte waits its turn for RBR
constexpr int StepUnsettled = 4;  // work is left for the next step

// What a step's look at the line's side found.
constexpr int FoundMoved = 1;    // a byte into RBR, or the modem inputs changed
constexpr int FoundTook = 2;     // a byte reached RBR
constexpr int FoundWaiting = 4;  // the line holds a byte not yet taken

}  // namespace

// The line's side of a step: a received byte into RBR when RBR is free and
// its gap has passed, and the modem inputs. Out of the transmit path.
[[gnu::noinline]] int Uart8250::StepReceive(bool rbrFree) {
  int found = 0;
  if (!InLoopback(*this) && Line) {
    if (rbrFree) {
      uint8_t byte = 0;
      if (ReceiveGap < ReceiveGapSteps) ++ReceiveGap;
      if (ReceiveGap >= ReceiveGapSteps && Line->Receive(byte)) {
        ReceiveIntoRbr(*this, byte, Line->ReceiveStatus());
        ReceiveGap = 0;
        found |= FoundMoved | FoundTook;
      } else if (Line->ReceiveWaiting()) {
        found |= FoundWaiting;
        HeldForRbr = true;
      }
    } else if (Line->ReceiveWaiting()) {
      found |= FoundWaiting;
    }
  }
  if (FollowModemInputs(*this)) found |= FoundMoved;
  return found;
}

namespace {

// No transmit shift register is modelled: the line takes the byte whole,
// so THR and the transmitter empty together.
void ThrTaken(Uart8250& uart) {
  uart.ThrFull = false;
  uart.ThrEmptyPending = true;
  uart.Lsr |= ThrEmpty | TxEmpty;
}

// The next byte's character time is far longer than the service of the one
// before: no byte arrives while an interrupt handler runs. Without this a
// caller who floods the line keeps one interrupt going for as long as bytes
// come, and the door stands still.
bool RbrFree(const Uart8250& uart) {
  return !(uart.Lsr & DataReady) && InterruptHandlerDepth() == 0;
}

// What a step leaves to note (a UART with a line): whether anything
// moved, a byte held for RBR, and work left.
int StepNotes(const Uart8250& uart, bool moved) {
  int notes = moved ? StepMoved : 0;
  if (uart.HeldForRbr) notes |= StepHeldByte;
  if (uart.HasWork()) notes |= StepUnsettled;
  return notes;
}

// The line's side of a step after THR's byte (moved, received: what that
// did), when the line may have something new. Returns the step's notes.
[[gnu::noinline]] int StepLineSide(Uart8250& uart, bool moved, bool received) {
  UartLine* const line = uart.Line;
  const int found = uart.StepReceive(RbrFree(uart));
  if (found & FoundMoved) moved = true;
  if (found & FoundTook) received = true;
  const bool waiting = (found & FoundWaiting) != 0;  // the line holds a byte not yet taken
  Recompute(uart);
  // A byte handed to the line or a change of the modem inputs leaves
  // nothing behind: the next step with work comes with the next register
  // write or change of the line.
  uart.LineQuiet =
      line && line->TellsChanges && !line->Changed && !received && !waiting && !InLoopback(uart);
  uart.Settled = uart.LineQuiet && !uart.ThrFull;
  return line ? StepNotes(uart, moved) : (moved ? StepMoved : 0);
}

// A step of the UART with work: move THR's byte to the line, then the
// line's side; returns what it leaves to note. Inline in the transmit
// step, which runs for every byte sent.
[[gnu::always_inline]] inline int StepLine(Uart8250& uart) {
  uart.HeldForRbr = false;
  UartLine* const line = uart.Line;
  if (uart.LineQuiet && !line->Changed) {
    // Nothing new on the line since the last step found nothing there, and
    // no loopback since (a write to MCR ends the quiet): only THR's byte
    // may have to go.
    const bool sent = uart.ThrFull && line->CanSend();
    if (sent) {
      line->Send(uart.Thr);
      ThrTaken(uart);
    }
    if (line->Changed) return StepLineSide(uart, sent, false);
    // The byte sent left the line as it was: it has no byte and the same
    // modem inputs; only the gap since the last byte grows, and the line
    // stays quiet.
    if (uart.ReceiveGap < Uart8250::ReceiveGapSteps && RbrFree(uart)) ++uart.ReceiveGap;
    // Nothing is held for RBR, and a byte left in THR is the only work.
    if (sent) {
      RecomputeAfterThrTaken(uart);
      uart.Settled = true;
      return StepMoved;
    }
    Recompute(uart);
    uart.Settled = !uart.ThrFull;
    return uart.ThrFull ? StepUnsettled : 0;
  }
  if (line) line->Changed = false;
  bool moved = false;
  // A byte reached RBR: the line may hold more, looked at once RBR is free.
  bool received = false;
  if (uart.ThrFull) {
    if (InLoopback(uart)) {
      ReceiveIntoRbr(uart, uart.Thr, 0);
      moved = received = true;
    } else if (line && line->CanSend()) {
      line->Send(uart.Thr);
      moved = true;
    }
    if (moved) ThrTaken(uart);
  }
  return StepLineSide(uart, moved, received);
}

void NoteSteps(int notes) {
  if (notes & StepUnsettled) NoteDeviceDue();
  if (notes & StepMoved) NoteProgress();
  if (notes & StepHeldByte) KeepAwake();
}

// After a host pump: a step of the UARTs would find work (a line that told
// a change, or one that cannot tell).
bool AnyUartHasWork() {
  for (int i = 0; i < SteppedCount; ++i) {
    if (Stepped[i]->HasWork()) return true;
  }
  return false;
}

// Runs only at a checkpoint where a UART was noted due: a register write,
// a host pump, or a step before that left work undone.
void StepComUarts() {
  Transmitting = nullptr;
  int notes = 0;
  for (int i = 0; i < SteppedCount; ++i) {
    if (Stepped[i]->HasWork()) notes |= StepLine(*Stepped[i]);
  }
  NoteSteps(notes);
}

// Runs at a checkpoint after a THR write with nothing else due.
void StepTransmitting() {
  Uart8250* uart = Transmitting;
  Transmitting = nullptr;
  if (uart && uart->HasWork()) NoteSteps(StepLine(*uart));
}

}  // namespace

Uart8250* UartBlocks[UartBlockCount] = {};

[[gnu::noinline]] uint8_t Uart8250::ReadRegister(uint8_t offset) {
  uint8_t value = 0xFF;
  bool cleared = false;  // the read cleared a cause: IIR and the request follow
  switch (offset & 7) {
    case 0:
      if (Lcr & LcrDivisorLatch) {
        value = static_cast<uint8_t>(Divisor & 0xFF);
      } else {
        value = Rbr;
        cleared = (Lsr & DataReady) != 0;
        Lsr &= ~DataReady;
        // RBR is free for the line's next byte.
        if (cleared) NoteDeviceDue();
      }
      break;
    case 1:
      value = (Lcr & LcrDivisorLatch) ? static_cast<uint8_t>(Divisor >> 8) : Ier;
      break;
    case 2:
      value = Iir;
      if (value == IirThrEmpty) return ReadThrEmptyCause();
      break;
    case 3:
      value = Lcr;
      break;
    case 4:
      value = Mcr;
      break;
    case 5:
      value = Lsr;
      cleared = (Lsr & ErrorBits) != 0;
      Lsr &= ~ErrorBits;
      break;
    case 6:
      // A line that tells its changes has none since the last step, which
      // followed its inputs: MSR is current without asking it again.
      cleared =
          (!(LineQuiet && !Line->Changed) && FollowModemInputs(*this)) || (Msr & MsrDeltas) != 0;
      value = Msr;
      Msr &= MsrLevels;
      break;
    case 7:
      value = Scratch;
      break;
  }
  if (cleared) Recompute(*this);
  return value;
}

// A byte for THR leaves the line's side as the last step found it: the
// line stays quiet.
[[gnu::noinline]] void Uart8250::WriteThr(uint8_t value) {
  Settled = false;
  if (!Transmitting || Transmitting == this) {
    Transmitting = Line ? this : nullptr;
    NoteTransmitDue();
  } else {
    NoteDeviceDue();  // a second UART's byte before a step: step them all
  }
  Thr = value;
  ThrFull = true;
  ThrEmptyPending = false;
  Lsr &= ~(ThrEmpty | TxEmpty);
  // Only a THR empty that IIR reports changes IIR and the request.
  if (Iir == IirThrEmpty) Recompute(*this);
}

[[gnu::noinline]] void Uart8250::WriteRegister(uint8_t offset, uint8_t value) {
  if ((offset & 7) == 0 && !(Lcr & LcrDivisorLatch)) return WriteThr(value);
  Settled = false;
  LineQuiet = false;
  NoteDeviceDue();
  switch (offset & 7) {
    case 0:
      Divisor = (Divisor & 0xFF00) | value;
      TellFraming(*this);
      break;
    case 1:
      if (Lcr & LcrDivisorLatch) {
        Divisor = static_cast<uint16_t>((Divisor & 0x00FF) | (value << 8));
        TellFraming(*this);
      } else {
        uint8_t enabled = value & 0x0F;
        // Observed hardware: switching the THR-empty interrupt on while THR
        // is empty raises the cause at once (drivers prime output this way).
        if (!(Ier & IerThrEmpty) && (enabled & IerThrEmpty) && !ThrFull) ThrEmptyPending = true;
        Ier = enabled;
      }
      break;
    case 2:
      break;  // FCR: no FIFO on the 8250/16450
    case 3:
      Lcr = value;
      TellFraming(*this);
      break;
    case 4: {
      uint8_t before = ModemOutputs(*this);
      Mcr = value & 0x1F;
      uint8_t after = ModemOutputs(*this);
      if (before != after && Line) Line->SetModemOutputs(after);
      FollowModemInputs(*this);
      break;
    }
    case 5:
    case 6:
      break;  // LSR and MSR are read-only here
    case 7:
      Scratch = value;
      break;
  }
  Recompute(*this);
}

// Out of line: the stepping of a UART on its own (tests).
bool Uart8250::Step(bool* awake) {
  if (Line && !HasWork()) {
    HeldForRbr = false;
    return false;
  }
  const int notes = StepLine(*this);
  if (awake && HeldForRbr) *awake = true;
  return (notes & StepMoved) != 0;
}

void Uart8250::Update() {
  Recompute(*this);
}

void Uart8250::Reset() {
  UartLine* line = Line;
  int irq = Irq;
  const Uart8250* partner = Partner;
  *this = Uart8250{};
  Line = line;
  Irq = irq;
  IrqBit = uint8_t(1u << irq);
  Partner = partner;
  MsrLast = ModemInputsNow(*this);
  Msr = MsrLast;
}

Uart8250* UartAtCom(int com) {
  if (com < 1 || com > 4) return nullptr;
  Uart8250& uart = ComUarts[com - 1];
  return uart.Line ? &uart : nullptr;
}

void AttachUartLine(int com, UartLine* line) {
  if (com < 1 || com > 4) return;
  Uart8250& uart = ComUarts[com - 1];
  uart.Line = line;
  uart.Irq = ComPortWirings[com - 1].Irq;
  uart.Reset();
  uart.Update();
  ListSteppedUarts();
  NoteDeviceDue();
  if (line && !StepRegistered) {
    AddDeviceStepWhenDue(StepComUarts);
    SetTransmitStep(StepTransmitting);
    SetDeviceWorkAfterPump(AnyUartHasWork);
    StepRegistered = true;
  }
}

void DetachAllUartsForTests() {
  for (int com = 1; com <= 4; ++com) {
    Uart8250& uart = ComUarts[com - 1];
    uart.Line = nullptr;
    uart.Irq = ComPortWirings[com - 1].Irq;
    uart.Reset();
  }
  ListSteppedUarts();
  StepRegistered = false;
}
