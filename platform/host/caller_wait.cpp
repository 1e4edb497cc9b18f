// The machine's wait for a listen line's caller before the door starts.
#include "platform/host/caller_wait.h"

#include <string>

#include "platform/host/core/host_pump.h"
#include "platform/host/core/machine_stop.h"
#include "platform/lines/registry/com_lines.h"
#include "platform/localterm/local_terminal.h"
#include "platform/pc/checkpoint.h"

void WaitForLineCallers() {
  std::string where = ComLinesAwaitingCallers();
  if (where.empty()) return;
  ShowLocalWaitLine("Waiting for a caller at " + where + ". Ctrl+C ends the wait.");
  // The pump notes a sysop's SIGTERM or Ctrl+C; nothing of the door runs
  // yet, so the stop is carried out here rather than at a checkpoint that
  // never comes.
  while (!ComLinesAwaitingCallers().empty()) {
    HostPump(IdleBlockMs);
    CarryOutMachineStop();
  }
  EndLocalWaitLine();
}
