// The COM lines of the machine options: opened, attached to their UARTs and
// pumped as host agents until the end of the run.
#include "platform/lines/registry/com_lines.h"

#include <algorithm>
#include <map>
#include <memory>
#include <vector>

#include "platform/lines/edge/host_line.h"
#include "platform/lines/edge/line_tty.h"
#include "platform/lines/edge/modem_line.h"

namespace {

struct AttachedLine {
  int Com = 0;
  std::unique_ptr<HostLine> Line;
  std::string ListenAddress;  // HOST:PORT of a listen line
};

std::vector<AttachedLine>& Lines() {
  static std::vector<AttachedLine> lines;
  return lines;
}

std::map<LineKind, TransportOpener>& Openers() {
  static std::map<LineKind, TransportOpener> openers;
  return openers;
}

std::unique_ptr<Transport> OpenTransport(const LineSpec& lineSpec, std::string& error) {
  auto opener = Openers().find(lineSpec.Kind);
  if (opener == Openers().end()) {
    error = "no transport serves this kind of line";
    return nullptr;
  }
  return opener->second(lineSpec, error);
}

// The line that lineSpec names, opened; nullptr and the reason in error when it
// cannot be.
std::unique_ptr<HostLine> OpenHostLine(const LineSpec& lineSpec, std::string& error) {
  std::unique_ptr<HostLine> line;
  if (lineSpec.Kind == LineKind::Tty) {
    line = std::make_unique<TtyLine>(lineSpec);
  } else {
    std::unique_ptr<Transport> transport = OpenTransport(lineSpec, error);
    if (!transport) return nullptr;
    line = std::make_unique<ModemLine>(std::move(transport), lineSpec);
  }
  if (!line->Open(error)) return nullptr;
  return line;
}

HostLine* LineOn(int com) {
  for (AttachedLine& line : Lines()) {
    if (line.Com == com) return line.Line.get();
  }
  return nullptr;
}

void DetachLine(AttachedLine& line) {
  RemoveHostAgent(line.Line.get());
  AttachUartLine(line.Com, nullptr);
  line.Line->Shut();
}

}  // namespace

bool CheckComLineSpec(const std::string& lineSpec, std::string& error) {
  LineSpec parsed;
  return ParseLineSpec(lineSpec, parsed, error);
}

bool AttachComLine(int com, const std::string& lineSpec, std::string& error) {
  std::string prefix = "--com" + std::to_string(com) + ": ";
  if (com < 1 || com > 4) {
    error = prefix + "no such COM port (1 to 4)";
    return false;
  }
  LineSpec parsed;
  std::string reason;
  if (!ParseLineSpec(lineSpec, parsed, reason)) {
    error = prefix + reason;
    return false;
  }
  std::string listenAddress =
      parsed.Kind == LineKind::Listen ? LineAddressText(parsed.Host, parsed.Port) : "";
  AttachedLine line{com, OpenHostLine(parsed, reason), listenAddress};
  if (!line.Line) {
    error = prefix + reason;
    return false;
  }
  // A second line on the same port replaces the first.
  for (size_t i = 0; i < Lines().size(); ++i) {
    if (Lines()[i].Com != com) continue;
    DetachLine(Lines()[i]);
    Lines().erase(Lines().begin() + static_cast<long>(i));
    break;
  }
  AttachUartLine(com, line.Line.get());
  AddHostAgent(line.Line.get());
  Lines().push_back(std::move(line));
  return true;
}

void DetachComLines() {
  for (AttachedLine& line : Lines()) DetachLine(line);
  Lines().clear();
}

bool ComLineHasCarrier(int com) {
  HostLine* line = LineOn(com);
  return line && (line->ModemInputs() & 0x80) != 0;
}

std::string ComLineCallerAddress(int com) {
  HostLine* line = LineOn(com);
  return line ? line->CallerAddress() : "";
}

std::string ComLineDropCause(int com) {
  HostLine* line = LineOn(com);
  return line ? line->DropCause() : "";
}

bool ComLinesAllEnded() {
  for (AttachedLine& line : Lines()) {
    if (line.Line->AwaitingCaller() || (line.Line->ModemInputs() & 0x80) != 0) return false;
  }
  return !Lines().empty();
}

bool FirstComLine(UartLine*& line, int& com) {
  line = nullptr;
  for (AttachedLine& attached : Lines()) {
    if (line && attached.Com > com) continue;
    line = attached.Line.get();
    com = attached.Com;
  }
  return line != nullptr;
}

std::string ComLinesAwaitingCallers() {
  std::string where;
  for (AttachedLine& line : Lines()) {
    if (!line.Line->AwaitingCaller()) continue;
    where += where.empty() ? "" : ", ";
    where += line.ListenAddress + " (COM" + std::to_string(line.Com) + ")";
  }
  return where;
}

void RegisterLineTransport(LineKind kind, TransportOpener open) {
  Openers()[kind] = open;
}
