// The events of the sysop's log, put into words; the host's writer puts
// each on its line of the file.
#include "platform/dos/sysop_log.h"

#include <algorithm>
#include <vector>

#include "platform/console/cp437.h"
#include "platform/dos/files.h"
#include "platform/dos/host_file_calls.h"
#include "platform/dos/standard_error.h"

namespace {

SysopLogWriter Writer = nullptr;
std::string ComLineSpecs[4];
ComLineFact CallerAddressOf = nullptr;
ComLineFact DropCauseOf = nullptr;
int CallerNode = 0;
std::string EndReason;
bool EndLogged = false;
// The file failures logged so far: each file, call and error once a run,
// so that a wait that retries (the top-ten lock) writes one line.
std::vector<std::string> FailuresLogged;
bool HoldingFailures = false;
std::string FirstHeld;
const int16_t* ScoreRight = nullptr;
const int16_t* ScoreWrong = nullptr;
std::string TopTenOutcome;
std::string PendingEntry;

// A control byte in a name is shown as '?', as on the status row, before
// the name becomes UTF-8 (which would turn it into its CP437 glyph).
std::string Quoted(const std::string& cp437) {
  return "\"" + Cp437ToUtf8(ControlBytesShown(cp437)) + "\"";
}

std::string DosErrorText(uint16_t dosError) {
  return "DOS error " + std::to_string(dosError) + ", " + DosErrorName(dosError);
}

std::string FileNamed(const char* dosName, const std::string& hostPath) {
  std::string named = Cp437ToUtf8(dosName ? dosName : "");
  if (!hostPath.empty()) named += " (" + hostPath + ")";
  return named;
}

// A file failure for the log, or kept for the one who holds them; false
// when it was held. Each file, call and error is logged once a run.
bool LogOnce(const std::string& key, const std::string& event) {
  if (HoldingFailures) {
    if (FirstHeld.empty()) FirstHeld = event;
    return false;
  }
  if (!Writer) return false;
  for (const std::string& seen : FailuresLogged) {
    if (seen == key) return false;
  }
  if (FailuresLogged.size() < 64) FailuresLogged.push_back(key);
  LogSysopEvent("cannot " + event);
  return true;
}

// The score part of the end event: "15 right, 5 wrong, 75%; top ten: ...".
std::string ScoreText() {
  if (!ScoreRight || !ScoreWrong) return "";
  const int32_t right = *ScoreRight, wrong = *ScoreWrong;
  const int32_t answered = right + wrong;
  const int32_t percent = answered > 0 ? right * 100 / answered : 0;
  std::string outcome = TopTenOutcome;
  if (outcome.empty()) {
    outcome = answered < 20 ? "fewer than 20 answers" : "not tried, the run ended first";
  }
  return std::to_string(right) + " right, " + std::to_string(wrong) + " wrong, " +
         std::to_string(percent) + "%; top ten: " + outcome;
}

}  // namespace

void SetSysopLogWriter(SysopLogWriter writer) {
  Writer = writer;
  EndReason.clear();
  EndLogged = false;
  FailuresLogged.clear();
  HoldingFailures = false;
  FirstHeld.clear();
  ScoreRight = ScoreWrong = nullptr;
  TopTenOutcome.clear();
  PendingEntry.clear();
}

void SetSysopLogLineFacts(ComLineFact callerAddress, ComLineFact dropCause) {
  CallerAddressOf = callerAddress;
  DropCauseOf = dropCause;
}

void SetSysopLogNode(int node) {
  CallerNode = node;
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

void LogCallerStart(const std::string& callerName, bool remote, int comPort, long rate) {
  std::string event = "start " + Quoted(callerName);
  const std::string node = CallerNode > 0 ? " node " + std::to_string(CallerNode) : "";
  if (!remote) {
    LogSysopEvent(event + " local" + node);
    // A caller on an attached line would see nothing and wait for a game
    // that plays on the local console alone.
    for (int com = 1; com <= 4; ++com) {
      if (ComLineSpecs[com - 1].empty()) continue;
      const std::string warning = "local play, yet COM" + std::to_string(com) + " has a line (" +
                                  ComLineSpecs[com - 1] +
                                  "): the door information file gives rate 0 or none was found;"
                                  " a caller on that line sees nothing";
      WriteStandardErrorLine("quorixtg: " + warning);
      LogSysopEvent(warning);
    }
    return;
  }
  const bool known = comPort >= 1 && comPort <= 4;
  const std::string attached = known ? ComLineSpecs[comPort - 1] : "";
  event += " COM" + std::to_string(comPort) + " " + (attached.empty() ? "(no line)" : attached);
  event += " rate " + std::to_string(rate);
  const std::string address = known && CallerAddressOf ? CallerAddressOf(comPort) : "";
  if (!address.empty()) event += " from " + address;
  LogSysopEvent(event + node);
}

void LogTopTenEntry(bool stored, const std::string& entry, const std::string& detail) {
  PendingEntry.clear();
  std::string event =
      std::string("top ten ") + (stored ? "stored " : "not stored ") + Quoted(entry);
  if (!detail.empty()) event += ": " + detail;
  // The end event gives the verdict and its reason without the details.
  TopTenOutcome =
      stored ? "stored"
             : "not stored, " + detail.substr(0, std::min(detail.find(": "), detail.find(" (")));
  LogSysopEvent(event);
}

void NoteTopTenPending(const std::string& entry) {
  PendingEntry = entry;
}

void LogColourCopyBehind(const std::string& dosName, const std::string& why) {
  LogSysopEvent("colour copy " + Cp437ToUtf8(dosName) + " left behind the list: " + why);
}

void NoteGameScore(const int16_t* right, const int16_t* wrong) {
  ScoreRight = right;
  ScoreWrong = wrong;
}

void NoteTopTenOutcome(const std::string& outcome) {
  TopTenOutcome = outcome;
}

void LogFileFailure(const char* action, const char* dosName, const std::string& hostPath,
                    uint16_t dosError) {
  const std::string key =
      std::string(action) + '\n' + (dosName ? dosName : "") + '\n' + std::to_string(dosError);
  LogOnce(key,
          std::string(action) + " " + FileNamed(dosName, hostPath) + ": " + DosErrorText(dosError));
}

void LogShortWrite(const char* dosName, const std::string& hostPath, uint32_t put, uint32_t count) {
  // One line a file: a full disk cuts every buffer that follows too.
  const std::string key = std::string("short write\n") + (dosName ? dosName : "");
  LogOnce(key, "write " + FileNamed(dosName, hostPath) + ": disk full, " + std::to_string(put) +
                   " of " + std::to_string(count) + " bytes written");
}

void HoldFileFailures(bool hold) {
  HoldingFailures = hold;
  if (hold) FirstHeld.clear();
}

std::string FirstHeldFileFailure() {
  return FirstHeld;
}

std::string FileFailureText(const std::string& call, const char* dosName, uint16_t dosError) {
  std::string hostPath;
  DosHostPath(dosName, hostPath);
  std::string text = call + " " + FileNamed(dosName, hostPath) + ": " + DosErrorText(dosError);
  HostEntry entry;
  if (hostPath.empty() || !HostFiles.StatPath(hostPath, entry)) return text;
  if (entry.IsDirectory) text += " (a folder stands at that name)";
  if (entry.IsRegular && entry.ReadOnly) text += " (the file is read-only)";
  return text;
}

void NoteRunEnd(const std::string& why) {
  if (EndReason.empty()) EndReason = why;
}

void NoteRunFailure(const std::string& why) {
  EndReason = why;
}

void NoteCarrierLost(int comPort) {
  const std::string cause = DropCauseOf && comPort >= 1 && comPort <= 4 ? DropCauseOf(comPort) : "";
  NoteRunEnd(cause.empty() ? "carrier lost" : "carrier lost: " + cause);
}

void LogRunEnd(int exitCode) {
  if (EndLogged) return;
  EndLogged = true;
  if (!PendingEntry.empty()) {
    const std::string entry = PendingEntry;
    LogTopTenEntry(false, entry,
                   "the run ended before it was stored (" +
                       (EndReason.empty() ? "exit " + std::to_string(exitCode) : EndReason) + ")");
  }
  std::string event = "end exit " + std::to_string(exitCode);
  if (!EndReason.empty()) event += ": " + EndReason;
  const std::string score = ScoreText();
  if (!score.empty()) event += (EndReason.empty() ? ": " : "; ") + score;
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
    case DosGeneralFailure:
      return "general failure, an I/O error";
    case DosDiskFull:
      return "disk full";
    case DosSharingViolation:
      return "sharing violation";
    case DosLockViolation:
      return "lock violation";
    case DosFileExists:
      return "file exists";
    default:
      return "unknown error";
  }
}
