#pragma once
// A COM line as the machine option gives it: KIND:ARGUMENT followed by
// flags after commas (telnet, raw, utf8, capture=FILE, pace, stall=SECONDS).
#include <string>

enum class LineKind { Listen, Connect, Socket, Stdio, Tty, Script };

struct LineSpec {
  LineKind Kind = LineKind::Stdio;
  std::string Host;  // listen (default 127.0.0.1), connect
  int Port = 0;      // listen, connect
  int Fd = -1;       // socket
  std::string Path;  // tty device, script file
  // Telnet coding: -1 the transport's default, 0 raw, 1 telnet.
  int Telnet = -1;
  bool Utf8 = false;
  bool Pace = false;
  std::string CaptureFile;
  // Clock seconds a caller may leave the line's output buffer full before
  // the line counts as hung up.
  double StallSeconds = 60;
};

// Syntax only: nothing is opened. On failure false and one line in error.
bool ParseLineSpec(const std::string& text, LineSpec& lineSpec, std::string& error);

// "HOST:PORT" as a message shows it ([HOST] for an IPv6 address).
std::string LineAddressText(const std::string& host, int port);
