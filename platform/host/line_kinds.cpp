// The transports of the COM lines, one a kind.
#include "platform/host/line_kinds.h"

#include "platform/lines/registry/com_lines.h"
#include "platform/lines/transports/line_transports.h"
#include "platform/lines/transports/script_transport.h"

void RegisterLineTransports() {
  RegisterLineTransport(LineKind::Listen, [](const LineSpec& spec, std::string& error) {
    return MakeListenTransport(spec.Host, spec.Port, error);
  });
  RegisterLineTransport(LineKind::Connect, [](const LineSpec& spec, std::string& error) {
    return MakeConnectTransport(spec.Host, spec.Port, error);
  });
  RegisterLineTransport(LineKind::Socket, [](const LineSpec& spec, std::string& error) {
    return MakeSocketTransport(spec.Fd, error);
  });
  RegisterLineTransport(LineKind::Stdio, [](const LineSpec&, std::string& error) {
    return MakeStdioTransport(error);
  });
  RegisterLineTransport(LineKind::Script, [](const LineSpec& spec, std::string& error) {
    return OpenScriptTransport(spec.Path, error);
  });
}
