// The modem line: the UART's side of every host line but tty.
#include "platform/lines/edge/modem_line.h"

#include <poll.h>

#include <algorithm>

#include "platform/lines/codings/line_utf8.h"
#include "platform/lines/codings/telnet_codec.h"
#include "platform/pc/clock.h"

ModemLine::ModemLine(std::unique_ptr<Transport> transport, const LineSpec& lineSpec)
    : LineEdge(lineSpec), Line(std::move(transport)) {
  TellsChanges = true;
  if (lineSpec.Utf8) Codings.Push(std::make_unique<Utf8Coding>());
  if (lineSpec.Telnet == -1 ? Line->DefaultTelnet() : lineSpec.Telnet == 1)
    Codings.Push(std::make_unique<TelnetCodec>());
  Pace.On = lineSpec.Pace;
  for (int b = 0; b < 256; ++b) {
    const auto byte = static_cast<uint8_t>(b);
    PassingBytes[b] = byte != VirtualModem::EscapeByte && Codings.PassAsIs(byte);
  }
}

ModemLine::~ModemLine() {
  Shut();
}

bool ModemLine::Open(std::string& error) {
  if (!Capture.Open(error)) return false;
  OutputWork work(*this);
  // A caller who is there already has carrier before the door's first look.
  CheckCaller(ClockMillis());
  return true;
}

void ModemLine::NoteWireSince(size_t before, int64_t nowMs) {
  if (before == 0 && !Output.Empty()) WirePendingSinceMs = nowMs;
}

bool ModemLine::CheckCaller(int64_t nowMs) {
  if (Live || Ended || !Line->Connected()) return false;
  Live = true;
  size_t before = Output.Size();
  Codings.Start(Output);
  NoteWireSince(before, nowMs);
  return true;
}

void ModemLine::Shut() {
  OutputWork work(*this);
  if (Line && !Ended) {
    TakeModemOutput(ClockMillis());
    // The door's last words still reach a caller who is reading.
    DrainOutput();
    EndLine("the run ended", true);
  }
  Capture.Close();
}

bool ModemLine::CanSend() {
  // Below SendLimit the queue is short of a write batch, far from full.
  return Output.EndIndex() < SendLimit || CanSendTheLongWay();
}

bool ModemLine::CanSendTheLongWay() {
  if (Straight) return Output.Size() < OutputLimit;
  if (Pace.On && !Pace.Ready(ClockMillis())) return false;
  if (!Carrier()) return true;  // nobody to wait for: the bytes go nowhere
  return Output.Size() < OutputLimit;
}

void ModemLine::Send(uint8_t byte) {
  // Nearly every byte is data with no escape in sight that the line's
  // codings send as they are, into a wire queue that has bytes already
  // and room for this one short of a batch: a store. It is stamped with
  // the clock as of the last pump, close enough for the modem's guard
  // times; it gives the UART nothing new from the line, and the host pump
  // no work it did not foresee (the queue's first byte set its deadline).
  if (PassingBytes[byte] && Output.EndIndex() < SendLimit) {
    Output.AddInRoom(byte);
    Modem.Passed(ClockMillisLastRead());
    return;
  }
  SendTheLongWay(byte);
}

void ModemLine::NoteSendWay() {
  Straight = Carrier() && !Pace.On && Modem.PassesData();
  Capture.Follow(Output);
  if (!Straight || Output.Empty()) {
    SendLimit = 0;
    return;
  }
  const size_t end = Output.EndIndex();
  size_t limit = std::min(Output.StartIndex() + WriteBatch - 1, Output.Capacity());
  if (limit > end && limit - end > Capture.Room()) limit = end + Capture.Room();
  SendLimit = limit;
}

void ModemLine::SendTheLongWay(uint8_t byte) {
  OutputWork work(*this);
  // Read by CanSend just now when the line is paced.
  const int64_t lastMs = ClockMillisLastRead();
  Pace.Sent(lastMs);
  CaptureByte(byte);
  if (Modem.PassesStraight(byte) && Carrier() && Codings.PassAsIs(byte)) {
    // Data that starts the wire's queue or fills its batch.
    Modem.Passed(lastMs);
    size_t before = Output.Size();
    Output.Add(byte);
    NoteWireSince(before, lastMs);
  } else {
    // An escape, a command or a byte the codings change: rare, and the
    // modem's guard times are judged on it, so the clock is read afresh.
    const int64_t nowMs = ClockMillis();
    if (!Modem.PassesStraight(byte)) {
      SendToModem(byte, nowMs);
    } else {
      Modem.Passed(nowMs);
      if (Carrier()) {
        size_t before = Output.Size();
        Codings.ToCaller(&byte, 1, Output);
        NoteWireSince(before, nowMs);
      }
    }
  }
  // The modem's mode, the wire's deadline or its batch may have changed:
  // what the line now has ahead of it, for the pump.
  NoteSendWay();
  HostNoteQuietUntil(QuietUntilMs());
}

void ModemLine::SendToModem(uint8_t byte, int64_t nowMs) {
  const bool dataMode = Modem.InDataMode();
  Modem.Send(byte, nowMs);
  // A byte of data leaves the UART nothing new; a command, an answer or a
  // change of mode may.
  if (!dataMode || !Modem.InDataMode() || !Modem.ToUart.empty()) Changed = true;
  TakeModemOutput(nowMs);
}

// Moves what the modem gave into the coded output and the replies.
void ModemLine::TakeModemOutput(int64_t nowMs) {
  if (!Modem.ToUart.empty()) {
    Replies.Add(Modem.ToUart);
    Modem.ToUart.clear();
  }
  if (Modem.ToLine.empty()) return;
  if (Carrier()) {
    size_t before = Output.Size();
    Codings.ToCaller(reinterpret_cast<const uint8_t*>(Modem.ToLine.data()), Modem.ToLine.size(),
                     Output);
    NoteWireSince(before, nowMs);
  }
  Modem.ToLine.clear();
}

bool ModemLine::Receive(uint8_t& byte) {
  if (Replies.Take(byte)) return true;
  // In command mode the caller's bytes wait; the door hears only the modem.
  return Modem.InDataMode() && Received.Take(byte);
}

bool ModemLine::ReceiveWaiting() {
  return !Replies.Empty() || (Modem.InDataMode() && !Received.Empty());
}

uint8_t ModemLine::ModemInputs() {
  // The modem is always ready (CTS, DSR); DCD is the caller's connection.
  return 0x30 | (Carrier() ? 0x80 : 0);
}

// The modem answers only to commands, never to DTR.
void ModemLine::SetModemOutputs(uint8_t) {}

void ModemLine::SetFraming(uint16_t divisor, uint8_t lcr) {
  Pace.SetFraming(divisor, lcr);
}

void ModemLine::EndLine(const std::string& why, bool release) {
  if (Ended) return;
  Changed = true;
  Ended = true;
  EndedWhy = why.empty() ? Line->EndCause() : why;
  Live = true;
  if (release) {
    Line->Release();
  } else {
    Line->Close();
  }
  Output.Clear();
  WirePendingSinceMs = -1;
  Stall.Moved();
  Modem.ToLine.clear();
  HostNoteWork();
}

bool ModemLine::ReadSome() {
  if (Received.Size() >= InputLimit) return false;
  // One thread reads every line, and the bytes are decoded out of it at
  // once: one buffer serves them all, and a pump's read that finds nothing
  // sets up no 16 KiB of stack.
  static uint8_t buffer[ReadChunk];
  long n = Line->Read(buffer, std::min(ReadChunk, InputLimit - Received.Size()));
  if (n == 0) return false;
  if (n < 0) {
    EndLine();
    return true;
  }
  size_t before = Output.Size();
  Codings.FromCaller(buffer, static_cast<size_t>(n), Received, Output);
  NoteWireSince(before, ClockMillis());
  return true;
}

bool ModemLine::WriteWaiting() {
  if (Ended || Output.Empty()) return false;
  long n = Line->Write(Output.Data(), Output.Size());
  if (n < 0) {
    EndLine();
    return true;
  }
  if (n == 0) return false;
  OutputTaken(static_cast<size_t>(n));
  WirePendingSinceMs = Output.Empty() ? -1 : ClockMillis();
  return true;
}

bool ModemLine::Pump(bool waiting) {
  OutputWork work(*this);
  bool moved = false;
  int64_t nowMs = ClockMillis();
  if (!Live && CheckCaller(nowMs)) moved = true;
  if (Modem.Tick(nowMs)) moved = true;
  if (Modem.HasOutput()) TakeModemOutput(nowMs);
  if (Modem.HangUpRequested && !Ended) {
    // ATH: what the door sent before the escape still goes out if it can.
    WriteWaiting();
    EndLine("the door hung up (ATH)");
    moved = true;
  }
  if (!Ended && Live && HostPumpReadsDue() && ReadSome()) moved = true;
  if (!Ended && !Output.Empty() &&
      (waiting || Output.Size() >= WriteBatch || nowMs - WirePendingSinceMs >= WriteDelayMs) &&
      WriteWaiting())
    moved = true;
  if (!Ended && Live && Stall.Stalled(Output.Size() >= OutputLimit, nowMs)) {
    EndLine(Stall.Why());
    moved = true;
  }
  // What the UART sees of the line (carrier, replies, received bytes)
  // changes only in a pump that moved something.
  if (moved) Changed = true;
  CaptureWhenIdle(moved);
  return moved;
}

bool ModemLine::AwaitWire(int ms) {
  std::vector<pollfd> fds;
  Line->AddPollFds(fds, true);
  if (fds.empty()) return false;
  poll(fds.data(), fds.size(), ms);
  return true;
}

void ModemLine::SendHeld() {
  OutputWork work(*this);
  WriteWaiting();
}

void ModemLine::AddPollFds(std::vector<pollfd>& fds) {
  OutputWork work(*this);
  // The machine is about to wait: nothing should wait with it.
  WriteWaiting();
  Capture.Write();
  if (Ended) return;
  Line->AddPollFds(fds, !Output.Empty());
}

// What Pump would find to do, were it asked with waiting false: nothing
// before the earliest of the input's next look (when a read may find any),
// the output's write delay, unless the line is in a state that Pump must
// look at every time (no caller yet, the modem's escape or hang-up under
// way, a batch or a full queue waiting for the wire). A byte sent that
// changes one of these goes the long way, which tells the pump.
int64_t ModemLine::QuietUntilMs() {
  if (!Live || !Modem.PassesData() || Modem.HasOutput() || (Modem.HangUpRequested && !Ended))
    return NotQuiet;
  if (Ended) return QuietForEver;
  int64_t until = QuietForEver;
  if (Line->ReadMayFind()) until = HostPumpNextReadsMs();
  if (!Output.Empty()) {
    if (Output.Size() >= WriteBatch || Stall.FullSinceMs >= 0) return NotQuiet;
    until = std::min(until, WirePendingSinceMs + WriteDelayMs);
  }
  return until;
}

int64_t ModemLine::NextDeadlineMs() {
  int64_t next = EarlierDeadline(Modem.NextDeadline(), Pace.DeadlineMs());
  if (!Ended && !Output.Empty() && WirePendingSinceMs >= 0)
    next = EarlierDeadline(next, WirePendingSinceMs + WriteDelayMs);
  if (!Ended) next = EarlierDeadline(next, Stall.DeadlineMs());
  return next;
}
