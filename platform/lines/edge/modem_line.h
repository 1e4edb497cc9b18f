#pragma once
// The host line of every COM line but tty, stacked as a real modem line is:
// the capture of what the UART sent, the virtual modem, the line's codings
// (utf8, then telnet) and a Transport under them; its edge (LineEdge) holds
// the coded output for the transport. The pace flag holds the UART to the
// divisor's rate.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/lines/base/byte_queue.h"
#include "platform/lines/base/line_spec.h"
#include "platform/lines/codings/line_coding.h"
#include "platform/lines/edge/line_edge.h"
#include "platform/lines/edge/virtual_modem.h"
#include "platform/lines/transports/transport.h"

struct ModemLine : LineEdge {
  // Output waiting for the caller beyond which the UART is held.
  static constexpr size_t OutputLimit = size_t{64} * 1024;
  // Received bytes waiting for the UART beyond which the line stops reading.
  static constexpr size_t InputLimit = size_t{64} * 1024;
  static constexpr size_t ReadChunk = size_t{16} * 1024;
  // Output is written as soon as the door waits (for a key, a byte, the
  // next second) or turns to a file, so a reply goes out whole; or once
  // this much waits, or once its first byte is this old while the door is
  // still busy.
  static constexpr size_t WriteBatch = size_t{16} * 1024;
  static constexpr int64_t WriteDelayMs = 20;

  ModemLine(std::unique_ptr<Transport> transport, const LineSpec& lineSpec);
  ~ModemLine() override;

  bool Open(std::string& error) override;
  void Shut() override;
  bool AwaitingCaller() const override { return !Live && !Ended; }
  std::string DropCause() const override { return Ended ? EndedWhy : ""; }
  std::string CallerAddress() const override { return Line ? Line->PeerAddress() : ""; }

  bool CanSend() override;
  void Send(uint8_t byte) override;
  bool Receive(uint8_t& byte) override;
  bool ReceiveWaiting() override;
  uint8_t ModemInputs() override;
  void SetModemOutputs(uint8_t mcr) override;
  void SetFraming(uint16_t divisor, uint8_t lcr) override;

  bool Pump(bool waiting) override;
  void AddPollFds(std::vector<pollfd>& fds) override;
  int64_t NextDeadlineMs() override;
  int64_t QuietUntilMs() override;
  void SendHeld() override;

  VirtualModem Modem;

 private:
  bool Carrier() const { return Live && !Ended; }
  bool CheckCaller(int64_t nowMs);
  void TakeModemOutput(int64_t nowMs);
  // Send's other ways, kept out of its own code (the one nearly every byte
  // runs): a byte the modem must see (a command, an escape, a byte after
  // held ones), a byte for the line's codings or for no caller, a paced
  // line's byte, the byte that starts the wire's queue or fills its batch,
  // a wire queue that must grow.
  [[gnu::noinline]] void SendTheLongWay(uint8_t byte);
  [[gnu::noinline]] bool CanSendTheLongWay();
  // Send's own way is an append to Output that the capture follows (see
  // LineCapture::Follow). Everything else that may change Output, the
  // modem or the carrier runs inside an OutputWork: the capture takes the
  // bytes appended so far first, and the way is worked out again after.
  struct OutputWork {
    explicit OutputWork(ModemLine& line) : Line(line) { line.Capture.Settle(); }
    ~OutputWork() { Line.NoteSendWay(); }
    OutputWork(const OutputWork&) = delete;
    OutputWork& operator=(const OutputWork&) = delete;
    ModemLine& Line;
  };
  // Whether a data byte may pass straight (the caller is there, the line
  // unpaced, the modem in data mode with no escape held), and the index in
  // Output below which Send may append one: none while it may not or the
  // queue is empty (its first byte sets the write delay), short of a
  // write batch, of the queue's room and of the capture's.
  void NoteSendWay();
  void SendToModem(uint8_t byte, int64_t nowMs);
  bool ReadSome();
  bool WriteWaiting() override;
  bool StillToSend() override { return !Ended && !Output.Empty(); }
  bool AwaitWire(int ms) override;
  // why: what ended it, for the sysop's log; the transport's cause when empty.
  void EndLine(const std::string& why = "", bool release = false);
  // The wire had nothing waiting before: its first byte is this old.
  void NoteWireSince(size_t before, int64_t nowMs);

  std::unique_ptr<Transport> Line;
  LineCodings Codings;
  bool Live = false;   // a caller has been connected
  bool Ended = false;  // and is gone
  std::string EndedWhy;
  int64_t WirePendingSinceMs = -1;
  bool Straight = false;
  size_t SendLimit = 0;
  // The bytes that pass straight: those the codings send as they are and
  // the modem lets by.
  uint8_t PassingBytes[256] = {};
  ByteQueue Received;  // the caller's bytes, decoded, for the UART
  ByteQueue Replies;   // the modem's result codes for the UART
};
