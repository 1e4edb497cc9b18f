#pragma once
// The host side of a COM line: what the UART sees of it (UartLine) and what
// the host pump polls (HostAgent), opened before the door starts and shut at
// the end of the run. Every line is one: a ModemLine (the virtual modem over
// a transport) or a TtyLine (a real serial device).
#include <string>

#include "platform/host/core/host_pump.h"
#include "platform/pc/uart8250.h"

struct HostLine : UartLine, HostAgent {
  // Opens what the line needs (a device, the capture file) and takes a
  // caller who is there already. On failure false and the reason in error.
  virtual bool Open(std::string& error) = 0;
  // Ends the line at the end of the run: what the door sent last still goes
  // out within a bound of real time, and the capture is written.
  virtual void Shut() = 0;
  // A line that waits for its caller (a listen line before the call).
  virtual bool AwaitingCaller() const { return false; }
  // Why the carrier has gone, for the sysop's log; empty while it is there
  // or when the line cannot tell.
  virtual std::string DropCause() const { return ""; }
  // The caller's network address; empty for none.
  virtual std::string CallerAddress() const { return ""; }
};
