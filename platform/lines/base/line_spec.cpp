// Reading a COM line's text into a LineSpec.
#include "platform/lines/base/line_spec.h"

#include <cstdlib>
#include <vector>

namespace {

std::vector<std::string> SplitCommas(const std::string& text) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (true) {
    size_t comma = text.find(',', start);
    parts.push_back(
        text.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return parts;
}

bool ParseWhole(const std::string& text, long low, long high, long& value) {
  if (text.empty() || text.size() > 10) return false;
  for (char c : text)
    if (c < '0' || c > '9') return false;
  value = std::strtol(text.c_str(), nullptr, 10);
  return value >= low && value <= high;
}

bool ParsePort(const std::string& text, int& port, std::string& error) {
  long value = 0;
  if (!ParseWhole(text, 1, 65535, value)) {
    error = "bad port \"" + text + "\" (1 to 65535)";
    return false;
  }
  port = static_cast<int>(value);
  return true;
}

// HOST:PORT, HOST possibly [IPv6]; with allowNoHost a lone PORT too.
bool ParseAddress(const std::string& text, bool allowNoHost, LineSpec& lineSpec,
                  std::string& error) {
  std::string host, port;
  if (!text.empty() && text[0] == '[') {
    size_t close = text.find(']');
    if (close == std::string::npos || close + 1 >= text.size() || text[close + 1] != ':') {
      error = "bad address \"" + text + "\" (want [HOST]:PORT)";
      return false;
    }
    host = text.substr(1, close - 1);
    port = text.substr(close + 2);
  } else {
    size_t colon = text.rfind(':');
    if (colon == std::string::npos) {
      if (!allowNoHost) {
        error = "bad address \"" + text + "\" (want HOST:PORT)";
        return false;
      }
      port = text;
    } else {
      host = text.substr(0, colon);
      port = text.substr(colon + 1);
      if (host.find(':') != std::string::npos) {
        error = "bad address \"" + text + "\" (write an IPv6 host as [HOST])";
        return false;
      }
    }
  }
  if (host.empty() && !allowNoHost) {
    error = "bad address \"" + text + "\" (no host)";
    return false;
  }
  lineSpec.Host = host.empty() ? "127.0.0.1" : host;
  return ParsePort(port, lineSpec.Port, error);
}

bool ParseKind(const std::string& head, LineSpec& lineSpec, std::string& error) {
  size_t colon = head.find(':');
  std::string kind = head.substr(0, colon);
  std::string argument = colon == std::string::npos ? std::string() : head.substr(colon + 1);
  bool hasArgument = colon != std::string::npos;
  if (kind == "stdio") {
    if (hasArgument) {
      error = "stdio takes no argument";
      return false;
    }
    lineSpec.Kind = LineKind::Stdio;
    return true;
  }
  if (kind != "listen" && kind != "connect" && kind != "socket" && kind != "tty" &&
      kind != "script") {
    error = "unknown line kind \"" + kind + "\" (listen, connect, socket, stdio, tty or script)";
    return false;
  }
  if (argument.empty()) {
    error = kind + " needs an argument (" + kind + ":" +
            (kind == "listen"    ? "[HOST:]PORT"
             : kind == "connect" ? "HOST:PORT"
             : kind == "socket"  ? "FD"
             : kind == "tty"     ? "DEVICE"
                                 : "FILE") +
            ")";
    return false;
  }
  if (kind == "listen") {
    lineSpec.Kind = LineKind::Listen;
    return ParseAddress(argument, true, lineSpec, error);
  }
  if (kind == "connect") {
    lineSpec.Kind = LineKind::Connect;
    return ParseAddress(argument, false, lineSpec, error);
  }
  if (kind == "socket") {
    long fd = 0;
    if (!ParseWhole(argument, 0, 1 << 30, fd)) {
      error = "bad socket descriptor \"" + argument + "\"";
      return false;
    }
    lineSpec.Kind = LineKind::Socket;
    lineSpec.Fd = static_cast<int>(fd);
    return true;
  }
  lineSpec.Kind = kind == "tty" ? LineKind::Tty : LineKind::Script;
  lineSpec.Path = argument;
  return true;
}

bool ParseFlag(const std::string& flag, LineSpec& lineSpec, std::string& error) {
  if (flag == "telnet" || flag == "raw") {
    int want = flag == "telnet" ? 1 : 0;
    if (lineSpec.Telnet != -1 && lineSpec.Telnet != want) {
      error = "telnet and raw both given";
      return false;
    }
    lineSpec.Telnet = want;
  } else if (flag == "utf8") {
    lineSpec.Utf8 = true;
  } else if (flag == "pace") {
    lineSpec.Pace = true;
  } else if (flag.rfind("capture=", 0) == 0) {
    lineSpec.CaptureFile = flag.substr(8);
    if (lineSpec.CaptureFile.empty()) {
      error = "capture= needs a file name";
      return false;
    }
  } else if (flag.rfind("stall=", 0) == 0) {
    long seconds = 0;
    if (!ParseWhole(flag.substr(6), 1, 86400, seconds)) {
      error = "bad stall time \"" + flag.substr(6) + "\" (1 to 86400 seconds)";
      return false;
    }
    lineSpec.StallSeconds = static_cast<double>(seconds);
  } else {
    error =
        "unknown line flag \"" + flag + "\" (telnet, raw, utf8, capture=FILE, pace, stall=SECONDS)";
    return false;
  }
  return true;
}

}  // namespace

bool ParseLineSpec(const std::string& text, LineSpec& lineSpec, std::string& error) {
  lineSpec = LineSpec();
  std::vector<std::string> parts = SplitCommas(text);
  if (parts[0].empty()) {
    error = "empty line (listen, connect, socket, stdio, tty or script)";
    return false;
  }
  if (!ParseKind(parts[0], lineSpec, error)) return false;
  for (size_t i = 1; i < parts.size(); ++i)
    if (!ParseFlag(parts[i], lineSpec, error)) return false;
  if (lineSpec.Kind == LineKind::Tty && (lineSpec.Telnet != -1 || lineSpec.Utf8 || lineSpec.Pace)) {
    error = "a tty line takes only capture=FILE and stall=SECONDS";
    return false;
  }
  return true;
}

std::string LineAddressText(const std::string& host, int port) {
  bool v6 = host.find(':') != std::string::npos;
  return (v6 ? "[" + host + "]" : host) + ":" + std::to_string(port);
}
