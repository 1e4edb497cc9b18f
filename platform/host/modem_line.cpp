// The modem line: the UART's side of every host line but tty.
#include "platform/host/modem_line.h"

#include <poll.h>

#include <algorithm>

#include "platform/host/pending_bytes.h"
#include "platform/pc/clock.h"

ModemLine::ModemLine(std::unique_ptr<Transport> transport, const LineSpec& lineSpec)
    : Line(std::move(transport)) {
  UseTelnet = lineSpec.Telnet == -1 ? Line->DefaultTelnet() : lineSpec.Telnet == 1;
  Utf8 = lineSpec.Utf8;
  Pace = lineSpec.Pace;
  Stall.LimitMs = static_cast<int64_t>(lineSpec.StallSeconds * 1000);
  Capture.Path = lineSpec.CaptureFile;
  if (UseTelnet) Telnet = std::make_unique<TelnetCodec>();
}

ModemLine::~ModemLine() {
  Shut();
}

bool ModemLine::Open(std::string& error) {
  if (!Capture.Open(error)) return false;
  // A caller who is there already has carrier before the door's first look.
  CheckCaller(ClockMillis());
  return true;
}

bool ModemLine::CheckCaller(int64_t nowMs) {
  if (Live || Ended || !Line->Connected()) return false;
  Live = true;
  if (Telnet) {
    if (WireWaiting() == 0) WirePendingSinceMs = nowMs;
    Telnet->Start(Wire);
  }
  return true;
}

void ModemLine::Shut() {
  if (Line && !Ended) {
    TakeModemOutput(ClockMillis());
    // The door's last words still reach a caller who is reading, within a
    // bound of real time so that a stalled one cannot hold the end.
    for (int tries = 0; tries < ShutDrainMs / 10 && !Ended && WireWaiting() > 0; ++tries) {
      if (WriteWaiting()) continue;
      std::vector<pollfd> fds;
      Line->AddPollFds(fds, true);
      if (fds.empty()) break;
      poll(fds.data(), fds.size(), 10);
    }
    EndLine(true);
  }
  Capture.Close();
}

bool ModemLine::CanSend() {
  if (Pace) {
    int64_t nowUs = ClockMillis() * 1000;
    if (nowUs < NextSendUs) {
      SendWaiting = true;
      return false;
    }
  }
  SendWaiting = false;
  if (!Carrier()) return true;  // nobody to wait for: the bytes go nowhere
  return WireWaiting() < OutputLimit;
}

void ModemLine::Send(uint8_t byte) {
  int64_t nowMs = ClockMillis();
  Capture.Add(byte);
  if (Capture.Waiting() >= WriteBatch) Capture.Write();
  if (Pace) {
    // 10 bits a byte at 115200/divisor baud; a late checkpoint may catch up
    // by at most a millisecond's worth.
    int64_t byteUs = static_cast<int64_t>(Divisor == 0 ? 65536 : Divisor) * 10 * 1000000 / 115200;
    NextSendUs = std::max(NextSendUs, nowMs * 1000 - 1000) + byteUs;
  }
  Modem.Send(byte, nowMs);
  TakeModemOutput(nowMs);
}

// Moves what the modem passed on into the coded output.
void ModemLine::TakeModemOutput(int64_t nowMs) {
  if (Modem.ToLine.empty()) return;
  if (!Carrier()) {
    Modem.ToLine.clear();
    return;
  }
  if (WireWaiting() == 0) WirePendingSinceMs = nowMs;
  const uint8_t* data = reinterpret_cast<const uint8_t*>(Modem.ToLine.data());
  size_t length = Modem.ToLine.size();
  std::string converted;
  if (Utf8) {
    AppendCp437AsUtf8(data, length, converted);
    data = reinterpret_cast<const uint8_t*>(converted.data());
    length = converted.size();
  }
  if (Telnet)
    Telnet->Encode(data, length, Wire);
  else
    Wire.append(reinterpret_cast<const char*>(data), length);
  Modem.ToLine.clear();
}

bool ModemLine::Receive(uint8_t& byte) {
  if (!Modem.ToUart.empty()) {
    byte = static_cast<uint8_t>(Modem.ToUart[0]);
    Modem.ToUart.erase(0, 1);
    return true;
  }
  // In command mode the caller's bytes wait; the door hears only the modem.
  return Modem.InDataMode() && TakePendingByte(Received, ReceivedStart, byte);
}

uint8_t ModemLine::ModemInputs() {
  // The modem is always ready (CTS, DSR); DCD is the caller's connection.
  return 0x30 | (Carrier() ? 0x80 : 0);
}

// The modem answers only to commands, never to DTR.
void ModemLine::SetModemOutputs(uint8_t) {}

void ModemLine::SetFraming(uint16_t divisor, uint8_t) {
  Divisor = divisor;
}

void ModemLine::EndLine(bool release) {
  if (Ended) return;
  Ended = true;
  Live = true;
  if (release) {
    Line->Release();
  } else {
    Line->Close();
  }
  Wire.clear();
  WireStart = 0;
  WirePendingSinceMs = -1;
  Stall.Moved();
  Modem.ToLine.clear();
}

bool ModemLine::ReadSome() {
  size_t waiting = Received.size() - ReceivedStart;
  if (waiting >= InputLimit) return false;
  uint8_t buffer[ReadChunk];
  long n = Line->Read(buffer, std::min(ReadChunk, InputLimit - waiting));
  if (n == 0) return false;
  if (n < 0) {
    EndLine();
    return true;
  }
  if (ReceivedStart > 0 && ReceivedStart == Received.size()) {
    Received.clear();
    ReceivedStart = 0;
  } else if (ReceivedStart > InputLimit) {
    Received.erase(0, ReceivedStart);
    ReceivedStart = 0;
  }
  std::string decoded;
  std::string* target = Utf8 ? &decoded : &Received;
  if (Telnet) {
    size_t before = WireWaiting();
    Telnet->Decode(buffer, static_cast<size_t>(n), *target, Wire);
    if (before == 0 && WireWaiting() > 0) WirePendingSinceMs = ClockMillis();
  } else {
    target->append(reinterpret_cast<const char*>(buffer), static_cast<size_t>(n));
  }
  if (Utf8)
    FromCaller.Decode(reinterpret_cast<const uint8_t*>(decoded.data()), decoded.size(), Received);
  return true;
}

bool ModemLine::WriteWaiting() {
  if (Ended || WireWaiting() == 0) return false;
  long n = Line->Write(reinterpret_cast<const uint8_t*>(Wire.data()) + WireStart, WireWaiting());
  if (n < 0) {
    EndLine();
    return true;
  }
  if (n == 0) return false;
  WireStart += static_cast<size_t>(n);
  Stall.Moved();
  if (WireStart == Wire.size()) {
    Wire.clear();
    WireStart = 0;
    WirePendingSinceMs = -1;
  } else {
    if (WireStart >= OutputLimit) {
      Wire.erase(0, WireStart);
      WireStart = 0;
    }
    WirePendingSinceMs = ClockMillis();
  }
  return true;
}

bool ModemLine::Pump() {
  bool moved = false;
  int64_t nowMs = ClockMillis();
  if (CheckCaller(nowMs)) moved = true;
  if (Modem.Tick(nowMs)) moved = true;
  TakeModemOutput(nowMs);
  if (Modem.HangUpRequested && !Ended) {
    // ATH: what the door sent before the escape still goes out if it can.
    WriteWaiting();
    EndLine();
    moved = true;
  }
  if (!Ended && Live && ReadSome()) moved = true;
  if (!Ended && WireWaiting() > 0 &&
      (WireWaiting() >= WriteBatch || nowMs - WirePendingSinceMs >= WriteDelayMs) && WriteWaiting())
    moved = true;
  if (!Ended && Live && Stall.Stalled(WireWaiting() >= OutputLimit, nowMs)) {
    EndLine();
    moved = true;
  }
  if (Capture.Waiting() > 0 && !moved) Capture.Write();
  return moved;
}

void ModemLine::AddPollFds(std::vector<pollfd>& fds) {
  // The machine is about to wait: nothing should wait with it.
  WriteWaiting();
  Capture.Write();
  if (Ended) return;
  Line->AddPollFds(fds, WireWaiting() > 0);
}

int64_t ModemLine::NextDeadlineMs() {
  int64_t next = Modem.NextDeadline();
  auto consider = [&next](int64_t t) {
    if (t >= 0 && (next < 0 || t < next)) next = t;
  };
  if (Pace && SendWaiting) consider((NextSendUs + 999) / 1000);
  if (!Ended && WireWaiting() > 0 && WirePendingSinceMs >= 0)
    consider(WirePendingSinceMs + WriteDelayMs);
  if (!Ended) consider(Stall.DeadlineMs());
  return next;
}
