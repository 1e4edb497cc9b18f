// The transports of the COM lines, one a kind.
#include "platform/host/line_kinds.h"

#include "platform/lines/registry/com_lines.h"
#include "platform/lines/transports/line_transports.h"
#include "platform/lines/transports/script_transport.h"

void RegisterLineTransports() {
  RegisterLineTransport(LineKind::Listen, [](const LineSpec& line, std::string& error) {
    return MakeListenTransport(line.Host, line.Port, error);
  });
  RegisterLineTransport(LineKind::Connect, [](const LineSpec& line, std::string& error) {
    return MakeConnectTransport(line.Host, line.Port, error);
  });
  RegisterLineTransport(LineKind::Socket, [](const LineSpec& line, std::string& error) {
    return MakeSocketTransport(line.Fd, error);
  });
  RegisterLineTransport(LineKind::Stdio, [](const LineSpec&, std::string& error) {
    return MakeStdioTransport(error);
  });
  RegisterLineTransport(LineKind::Script, [](const LineSpec& line, std::string& error) {
    return OpenScriptTransport(line.Path, error);
  });
}
