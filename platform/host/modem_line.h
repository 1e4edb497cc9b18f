#pragma once
// What a UART sees of a host line: the virtual modem, then telnet and the
// utf8 conversion at the edge, over a Transport; the capture of what the
// UART sent and the pacing at the divisor's rate. Pumped as a HostAgent.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/host/host_pump.h"
#include "platform/host/line_capture.h"
#include "platform/host/line_spec.h"
#include "platform/host/line_stall.h"
#include "platform/host/line_utf8.h"
#include "platform/host/telnet_codec.h"
#include "platform/host/transport.h"
#include "platform/host/virtual_modem.h"
#include "platform/pc/uart8250.h"

struct ModemLine : UartLine, HostAgent {
  // Output waiting for the caller beyond which the UART is held.
  static constexpr size_t OutputLimit = 64 * 1024;
  // Received bytes waiting for the UART beyond which the line stops reading.
  static constexpr size_t InputLimit = 64 * 1024;
  static constexpr size_t ReadChunk = 16 * 1024;
  // Output is written once this much waits, or once its first byte is this old.
  static constexpr size_t WriteBatch = 16 * 1024;
  static constexpr int64_t WriteDelayMs = 1;
  // At the end of the run, how long output may take to drain (real time).
  static constexpr int ShutDrainMs = 2000;

  ModemLine(std::unique_ptr<Transport> transport, const LineSpec& lineSpec);
  ~ModemLine() override;
  // Opens the capture file, if any, and takes a caller who is there
  // already. On failure false and the reason in error.
  bool Open(std::string& error);
  // Hang up and write what is left of the capture.
  void Shut();

  bool CanSend() override;
  void Send(uint8_t byte) override;
  bool Receive(uint8_t& byte) override;
  uint8_t ModemInputs() override;
  void SetModemOutputs(uint8_t mcr) override;
  void SetFraming(uint16_t divisor, uint8_t lcr) override;

  bool Pump() override;
  void AddPollFds(std::vector<pollfd>& fds) override;
  int64_t NextDeadlineMs() override;

  bool Carrier() const { return Live && !Ended; }

  std::unique_ptr<Transport> Line;
  bool UseTelnet = false;
  bool Utf8 = false;
  bool Pace = false;
  LineCapture Capture;

  VirtualModem Modem;
  std::unique_ptr<TelnetCodec> Telnet;
  Utf8Decoder FromCaller;

  bool Live = false;   // a caller has been connected
  bool Ended = false;  // and is gone
  std::string Wire;    // bytes for the transport, coded
  size_t WireStart = 0;
  int64_t WirePendingSinceMs = -1;
  LineStall Stall;
  std::string Received;  // caller's bytes for the UART, decoded
  size_t ReceivedStart = 0;
  uint16_t Divisor = 12;
  int64_t NextSendUs = 0;
  bool SendWaiting = false;

  size_t WireWaiting() const { return Wire.size() - WireStart; }
  bool CheckCaller(int64_t nowMs);
  void TakeModemOutput(int64_t nowMs);
  bool ReadSome();
  bool WriteWaiting();
  void EndLine(bool release = false);
};
