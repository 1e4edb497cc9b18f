#pragma once
// One small interface for every way a caller's bytes reach the door: one
// implementation per file (TCP, inherited socket, stdio, script). Telnet
// coding and the virtual modem sit above a transport, never inside one.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <poll.h>

struct Transport {
  virtual ~Transport() = default;
  // Bytes that are there now (never blocks); 0 for none; -1 when the
  // connection has ended (EOF, reset, hang-up).
  virtual long Read(uint8_t* buffer, size_t capacity) = 0;
  // Bytes taken now (never blocks; may be fewer than given); -1 when the
  // connection has ended.
  virtual long Write(const uint8_t* data, size_t length) = 0;
  // Whether a Read now may find something (bytes or the end). A transport
  // over a descriptor cannot tell without reading; one fed by the host's
  // own agents (a script) knows.
  virtual bool ReadMayFind() { return true; }
  // The peer is still there.
  virtual bool Connected() = 0;
  // End the connection (the modem's ATH).
  virtual void Close() = 0;
  // Let go of the connection at the end of the run. A caller's connection
  // that the BBS handed over is the BBS's again: the door closes its own
  // descriptor without ending the connection for the BBS's copy.
  virtual void Release() { Close(); }
  // Descriptors to wait on while idle (readable; writable while output waits).
  virtual void AddPollFds(std::vector<pollfd>& fds, bool wantWrite) = 0;
  // Network transports speak telnet unless told raw; stdio is raw unless told telnet.
  virtual bool DefaultTelnet() const = 0;
  // Once the connection has ended: why, for the sysop's log ("the caller
  // closed the connection"); empty when the transport cannot tell.
  virtual std::string EndCause() const { return ""; }
  // The caller's network address ("192.0.2.7:50312"); empty for none.
  virtual std::string PeerAddress() const { return ""; }
};
