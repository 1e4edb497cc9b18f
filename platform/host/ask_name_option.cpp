// The name prompt's place in the machine's start: the door information
// file read first, the caller asked once every line has its caller.
#include "platform/host/ask_name_option.h"

#include "platform/dos/files.h"
#include "platform/host/memory_file.h"
#include "platform/host/name_prompt.h"
#include "platform/lines/registry/com_lines.h"
#include "platform/localterm/local_terminal.h"

namespace {

// More than any door information file: the door reads 20 short lines.
constexpr size_t MaxDoorInformationBytes = size_t{64} * 1024;

}  // namespace

bool ReadDoorInformationForName(const char* doorInformationName, std::string& text,
                                std::string& error) {
  uint16_t handle = 0;
  const uint8_t readDenyNone = 0x40;
  if (DosOpen(doorInformationName, readDenyNone, handle) != DosOk) {
    error = std::string("quorixtg: --ask-name: no ") + doorInformationName +
            " to put the caller's name in (give the door information file, or --dropfile)";
    return false;
  }
  text.clear();
  char buffer[4096];
  uint16_t done = 0;
  uint16_t status;
  while ((status = DosRead(handle, buffer, sizeof buffer, done)) == DosOk && done > 0 &&
         text.size() < MaxDoorInformationBytes) {
    text.append(buffer, done);
  }
  DosClose(handle);
  if (status != DosOk) {
    error = std::string("quorixtg: --ask-name: ") + doorInformationName + " cannot be read";
    return false;
  }
  return true;
}

bool AskCallerNameForDoor(double timeoutSeconds, const char* doorInformationName,
                          const std::string& text, std::string& error) {
  UartLine* line = nullptr;
  int com = 0;
  if (!FirstComLine(line, com)) return true;  // no caller to ask: the door plays locally
  ShowLocalWaitLine("Asking the caller on COM" + std::to_string(com) +
                    " for a name. Ctrl+C ends the wait.");
  std::string name;
  bool named = AskCallerName(*line, timeoutSeconds, name);
  EndLocalWaitLine();
  if (!named) return true;
  return ServeFileFromMemory(WithCallerName(text, name), doorInformationName, error);
}
