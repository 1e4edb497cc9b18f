#pragma once
// tty:DEVICE, a real serial device wired straight to the UART (no modem):
// termios raw, rate and framing from the divisor and LCR, DTR and RTS from
// MCR, CTS, DSR and DCD from the device. A device without modem lines (a
// pty) shows CTS and DSR on, and DCD while its other side is open. The
// device's termios as found is put back when the line shuts. THR empties
// as the wire takes its bytes, so that the door's waits (the guard time
// before the modem's escape) are silence on the wire.
#include <termios.h>

#include <cstdint>
#include <string>

#include "platform/lines/base/byte_queue.h"
#include "platform/lines/base/line_spec.h"
#include "platform/lines/edge/line_edge.h"

// The nearest rate a tty has to 115200/divisor, and the word length, stop
// bits and parity of an 8250 line control byte, into t.
void FramingToTermios(uint16_t divisor, uint8_t lcr, termios& t);

struct TtyLine : LineEdge {
  static constexpr size_t InputLimit = size_t{64} * 1024;
  static constexpr size_t ReadChunk = 4096;
  // How often the modem lines are read from the device.
  static constexpr int64_t ModemPollMs = 10;

  explicit TtyLine(const LineSpec& lineSpec);
  ~TtyLine() override;
  // Opens the device and the capture file. On failure false and
  // "DEVICE: reason" in error.
  bool Open(std::string& error) override;
  void Shut() override;

  bool CanSend() override;
  void Send(uint8_t byte) override;
  bool Receive(uint8_t& byte) override;
  bool ReceiveWaiting() override { return !Input.Empty(); }
  uint8_t ModemInputs() override;
  void SetModemOutputs(uint8_t mcr) override;
  void SetFraming(uint16_t divisor, uint8_t lcr) override;

  bool Pump(bool waiting) override;
  void AddPollFds(std::vector<pollfd>& fds) override;
  int64_t NextDeadlineMs() override;
  std::string DropCause() const override;

 private:
  std::string Device;
  int Fd = -1;
  bool HasModemLines = false;
  bool Gone = false;  // the device failed or a pty's other side closed
  std::string GoneWhy;
  termios Found{};  // the device's termios at open, put back at shut
  uint8_t Inputs = 0x30;
  int64_t LastModemPollMs = -1;
  ByteQueue Input;
  // Bytes the host and the kernel may still hold for the wire while the
  // UART hands over the next: about a millisecond's worth, at least one.
  size_t HoldBytes = 1;
  int64_t HeldUntilMs = -1;  // when the wire should have taken what holds the UART

  void ReadModemLines(int64_t nowMs);
  // Bytes the host and the kernel's output queue still have for the wire.
  size_t OnTheWay();
  bool ReadSome();
  bool WriteWaiting() override;
  bool StillToSend() override { return Fd >= 0 && !Gone && OnTheWay() > 0; }
  // The kernel sends at the door's rate and framing: the wait is a sleep.
  bool AwaitWire(int ms) override;
  void NoteGone(const std::string& why);
};
