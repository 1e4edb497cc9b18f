// The COM lines of the machine options: opened, attached to their UARTs and
// pumped as host agents until the end of the run.
#include "platform/host/com_lines.h"

#include <memory>
#include <vector>

#include "platform/host/com_line_state.h"
#include "platform/host/line_spec.h"
#include "platform/host/line_transports.h"
#include "platform/host/line_tty.h"
#include "platform/host/machine_stop.h"
#include "platform/host/modem_line.h"
#include "platform/host/script.h"
#include "platform/host/script_side.h"
#include "platform/pc/checkpoint.h"

namespace {

struct AttachedLine {
  int Com = 0;
  std::unique_ptr<ModemLine> Modem;
  std::unique_ptr<TtyLine> Tty;
  UartLine* Uart() { return Modem ? static_cast<UartLine*>(Modem.get()) : Tty.get(); }
  HostAgent* Agent() { return Modem ? static_cast<HostAgent*>(Modem.get()) : Tty.get(); }
};

std::vector<AttachedLine>& Lines() {
  static std::vector<AttachedLine> lines;
  return lines;
}

std::unique_ptr<Transport> OpenTransport(const LineSpec& lineSpec, std::string& error) {
  switch (lineSpec.Kind) {
    case LineKind::Listen:
      return MakeListenTransport(lineSpec.Host, lineSpec.Port, error);
    case LineKind::Connect:
      return MakeConnectTransport(lineSpec.Host, lineSpec.Port, error);
    case LineKind::Socket:
      return MakeSocketTransport(lineSpec.Fd, error);
    case LineKind::Stdio:
      return MakeStdioTransport(error);
    case LineKind::Script: {
      std::vector<ScriptStep> steps;
      if (!ParseScript(lineSpec.Path, steps, error) ||
          !CheckScriptSide(steps, true, lineSpec.Path, error))
        return nullptr;
      return MakeScriptTransport(std::move(steps), lineSpec.Path);
    }
    case LineKind::Tty:
      break;
  }
  return nullptr;
}

void DetachLine(AttachedLine& line) {
  RemoveHostAgent(line.Agent());
  AttachUartLine(line.Com, nullptr);
  if (line.Modem) line.Modem->Shut();
  if (line.Tty) line.Tty->Shut();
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
  AttachedLine line;
  line.Com = com;
  if (parsed.Kind == LineKind::Tty) {
    line.Tty = std::make_unique<TtyLine>(parsed);
    if (!line.Tty->Open(reason)) {
      error = prefix + reason;
      return false;
    }
  } else {
    std::unique_ptr<Transport> transport = OpenTransport(parsed, reason);
    if (!transport) {
      error = prefix + reason;
      return false;
    }
    line.Modem = std::make_unique<ModemLine>(std::move(transport), parsed);
    if (!line.Modem->Open(reason)) {
      error = prefix + reason;
      return false;
    }
  }
  // A second line on the same port replaces the first.
  for (size_t i = 0; i < Lines().size(); ++i) {
    if (Lines()[i].Com != com) continue;
    DetachLine(Lines()[i]);
    Lines().erase(Lines().begin() + static_cast<long>(i));
    break;
  }
  AttachUartLine(com, line.Uart());
  AddHostAgent(line.Agent());
  Lines().push_back(std::move(line));
  return true;
}

void DetachComLines() {
  for (AttachedLine& line : Lines()) DetachLine(line);
  Lines().clear();
}

bool ComLineHasCarrier(int com) {
  for (AttachedLine& line : Lines()) {
    if (line.Com != com) continue;
    return (line.Uart()->ModemInputs() & 0x80) != 0;
  }
  return false;
}

void WaitForComLineCallers() {
  auto waiting = [] {
    for (AttachedLine& line : Lines())
      if (line.Modem && !line.Modem->Live && !line.Modem->Ended) return true;
    return false;
  };
  // The pump notes a sysop's SIGTERM; nothing of the door runs yet, so the
  // stop is carried out here rather than at a checkpoint that never comes.
  while (waiting()) {
    HostPump(IdleBlockMs);
    CarryOutMachineStop();
  }
}
