#pragma once
// tty:DEVICE, a real serial device wired straight to the UART (no modem):
// termios raw, rate and framing from the divisor and LCR, DTR and RTS from
// MCR, CTS, DSR and DCD from the device. A device without modem lines (a
// pty) shows CTS and DSR on, and DCD while its other side is open. The
// device's termios as found is put back when the line shuts. Once the
// driver has set a rate, the UART runs ahead of the wire by a batch: THR
// empties until the bytes given are HighMs ahead of the wire, then stays
// full until the wire has LowMs left, so the host wakes once a batch, not
// once a byte. A silence the door keeps of about the modem's guard time
// still reaches the wire whole: the first byte after it waits for as long
// as the bytes before it ran ahead.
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
  // How often the modem lines are read from the device while the machine
  // runs, and at least how often while it sleeps (a carrier lost then is
  // seen within ModemWakeMs, and an idle door wakes no more often for it).
  static constexpr int64_t ModemPollMs = 10;
  static constexpr int64_t ModemWakeMs = 100;
  // What the wire has left when the UART is let go again (at least two
  // characters): enough to cover a late wake on a busy machine.
  static constexpr int64_t LowMs = 40;
  // How much more the UART may hand over before it is held (at least two
  // characters): the time the host sleeps between batches.
  static constexpr int64_t BatchMs = 200;
  // The modem's guard time: a silence the door keeps of at least
  // GuardMs - GuardSlackMs reaches the wire as long as it was, up to
  // GuardMs + GuardSlackMs.
  static constexpr int64_t GuardMs = 1000;
  static constexpr int64_t GuardSlackMs = 100;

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
  int64_t TransmitHeldUntilMs() override { return HoldKept && !Gone ? HeldUntilMs : -1; }
  void SendHeld() override { WriteWaiting(); }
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
  // The wire at the line's rate, in clock microseconds: when it will have
  // sent every byte given, when the UART first offered the byte it holds,
  // and when it offered the last one it gave.
  int64_t WireFreeUs = 0;
  int64_t OfferedUs = 0;
  int64_t LastGivenUs = -1;
  int64_t LowUs = LowMs * 1000;
  int64_t HighUs = (LowMs + BatchMs) * 1000;
  int64_t HeldUntilMs = -1;  // the UART's byte waits until then
  // The hold ends when the wire's rate says (not a device slower than its
  // rate): the machine may sleep until then.
  bool HoldKept = false;
  bool SlowWire = false;  // the device took less than its rate promised

  void ReadModemLines(int64_t nowMs);
  // Bytes the host and the kernel's output queue still have for the wire.
  size_t OnTheWay();
  // Holds the UART's byte until clock time untilUs.
  bool HoldUntil(int64_t untilUs, bool kept);
  bool ReadSome();
  bool WriteWaiting() override;
  bool StillToSend() override { return Fd >= 0 && !Gone && OnTheWay() > 0; }
  // The kernel sends at the door's rate and framing: the wait is a sleep.
  bool AwaitWire(int ms) override;
  void NoteGone(const std::string& why);
};
