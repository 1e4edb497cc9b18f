// The events of the sysop's log, put into words; the host's writer puts
// each on its line of the file.
#include "platform/dos/sysop_log.h"

#include <vector>

#include "platform/console/cp437.h"
#include "platform/dos/files.h"

namespace {

SysopLogWriter Writer = nullptr;
std::string ComLineSpecs[4];
std::string EndReason;
bool EndLogged = false;
// The file failures logged so far: each file, call and error once a run,
// so that a wait that retries (the top-ten lock) writes one line.
std::vector<std::string> FailuresLogged;

// A control byte in a name is shown as '?', as on the status row, before
// the name becomes UTF-8 (which would turn it into its CP437 glyph).
std::string Quoted(const std::string& cp437) {
  return "\"" + Cp437ToUtf8(ControlBytesShown(cp437)) + "\"";
}

std::string DosErrorText(uint16_t dosError) {
  return "DOS error " + std::to_string(dosError) + ", " + DosErrorName(dosError);
}

}  // namespace

void SetSysopLogWriter(SysopLogWriter writer) {
  Writer = writer;
  EndReason.clear();
  EndLogged = false;
  FailuresLogged.clear();
}

bool SysopLogOpen() {
  return Writer != nullptr;
}

void SetSysopLogLines(const std::string (&lines)[4]) {
  for (int i = 0; i < 4; ++i) ComLineSpecs[i] = lines[i];
}

void LogSysopEvent(const std::string& event) {
  if (Writer) Writer(event);
}

void LogCallerStart(const std::string& callerName, int comPort, long rate) {
  std::string event = "start " + Quoted(callerName);
  if (comPort == 0) {
    event += " local";
  } else {
    const std::string attached = comPort >= 1 && comPort <= 4 ? ComLineSpecs[comPort - 1] : "";
    event += " COM" + std::to_string(comPort) + " " + (attached.empty() ? "(no line)" : attached);
    event += " rate " + std::to_string(rate);
  }
  LogSysopEvent(event);
}

void LogTopTenEntry(bool stored, const std::string& entry, const std::string& detail) {
  std::string event =
      std::string("top ten ") + (stored ? "stored " : "not stored ") + Quoted(entry);
  if (!detail.empty()) event += ": " + detail;
  LogSysopEvent(event);
}

void LogFileFailure(const char* action, const char* dosName, const std::string& hostPath,
                    uint16_t dosError) {
  if (!Writer) return;
  std::string key =
      std::string(action) + '\n' + (dosName ? dosName : "") + '\n' + std::to_string(dosError);
  for (const std::string& seen : FailuresLogged) {
    if (seen == key) return;
  }
  if (FailuresLogged.size() < 64) FailuresLogged.push_back(key);
  std::string event = std::string("cannot ") + action + " " + Cp437ToUtf8(dosName ? dosName : "");
  if (!hostPath.empty()) event += " (" + hostPath + ")";
  LogSysopEvent(event + ": " + DosErrorText(dosError));
}

void LogShortWrite(const char* dosName, const std::string& hostPath, uint32_t put, uint32_t count) {
  std::string event = std::string("cannot write ") + Cp437ToUtf8(dosName ? dosName : "");
  if (!hostPath.empty()) event += " (" + hostPath + ")";
  LogSysopEvent(event + ": disk full, " + std::to_string(put) + " of " + std::to_string(count) +
                " bytes written");
}

void NoteRunEnd(const std::string& why) {
  if (EndReason.empty()) EndReason = why;
}

void NoteRunFailure(const std::string& why) {
  EndReason = why;
}

void LogRunEnd(int exitCode) {
  if (EndLogged) return;
  EndLogged = true;
  std::string event = "end exit " + std::to_string(exitCode);
  if (!EndReason.empty()) event += ": " + EndReason;
  LogSysopEvent(event);
}

const char* DosErrorName(uint16_t dosError) {
  switch (dosError) {
    case DosInvalidFunction:
      return "invalid function";
    case DosFileNotFound:
      return "file not found";
    case DosPathNotFound:
      return "path not found";
    case DosTooManyOpenFiles:
      return "too many open files";
    case DosAccessDenied:
      return "access denied";
    case DosInvalidHandle:
      return "invalid handle";
    case DosInsufficientMemory:
      return "insufficient memory";
    case DosInvalidAccess:
      return "invalid access";
    case DosWriteFault:
      return "write fault";
    case DosReadFault:
      return "read fault";
    default:
      return "unknown error";
  }
}
