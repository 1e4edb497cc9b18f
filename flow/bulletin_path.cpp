// The rules for a base of the top-ten files given with /P, checked once at
// start-up, when the base is known and the drives are mapped.
#include <string>

#include "base/door_state.h"
#include "flow/bulletin_path.h"
#include "platform/dos/exit.h"
#include "platform/dos/files.h"
#include "platform/dos/standard_error.h"
#include "platform/dos/sysop_log.h"

namespace {

constexpr const char* Program = "quorixtg: ";

[[noreturn]] void RefuseBase(const std::string& why) {
  const std::string reason = "/P " + DoorState.BulletinBase.Str() + ": " + why;
  WriteStandardErrorLine(Program + reason);
  NoteRunFailure("error: " + reason);
  ExitWithCode(1);
}

}  // namespace

void CheckBulletinPath() {
  if (!DoorState.BulletinPathGiven) return;
  const std::string base = DoorState.BulletinBase.Str();
  const char end = base.back();
  if (end == '\\' || end == '/' || end == ':') {
    RefuseBase("a folder with no file name; give one, as in C:\\MV\\DISPLAY\\DORBUL1");
  }
  if (base.size() > MaxBulletinBase) {
    RefuseBase(std::to_string(base.size()) +
               " characters; the list's files need a base of at most " +
               std::to_string(MaxBulletinBase));
  }
  const std::string list = base + DoorState.BulletinExt.Str();
  std::string hostPath, why;
  if (DosHostPath(list.c_str(), hostPath, why) == DosOk) return;
  // The caller plays as with any list that cannot be opened; the sysop is
  // told which and why.
  const std::string warning = "/P " + base + ": the list " + list +
                              (hostPath.empty() ? "" : " (" + hostPath + ")") +
                              " cannot be used: " + why + "; callers play without a list";
  WriteStandardErrorLine(Program + warning);
  LogSysopEvent(warning);
}
