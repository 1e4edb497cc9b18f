// The rules for a base of the top-ten files given with /P, checked once at
// start-up, when the base is known and the drives are mapped.
#include <string>

#include "base/door_state.h"
#include "flow/bulletin_path.h"
#include "flow/command_line.h"
#include "game/top_ten.h"
#include "platform/dos/files.h"
#include "platform/dos/standard_error.h"
#include "platform/dos/sysop_log.h"

namespace {

// One line on standard error and the same in the sysop's log.
void SayToSysop(const std::string& line) {
  WriteStandardErrorLine("quorixtg: " + line);
  LogSysopEvent(line);
}

// A base that cannot name the list's files costs the list, not the game:
// the caller plays as with a list that cannot be opened, and no file is
// made from the base.
void PlayWithoutList(const std::string& why) {
  SayToSysop("/P " + DoorState.BulletinBase.Str() + ": " + why + "; callers play without a list");
  TopTenUsable = false;
}

}  // namespace

void CheckBulletinPath() {
  TopTenUsable = true;
  if (!DoorState.BulletinPathGiven) return;
  const std::string base = DoorState.BulletinBase.Str();
  const std::string cuts = BulletinPathCuts(BulletinPathParameter);
  if (!cuts.empty()) {
    SayToSysop("/P " + BulletinPathParameter + ": cut to the base " + base + " (" + cuts + ")");
  }
  const char end = base.back();
  if (end == '\\' || end == '/' || end == ':') {
    return PlayWithoutList("a folder with no file name; give one, as in C:\\MV\\DISPLAY\\DORBUL1");
  }
  if (base.size() > MaxBulletinBase) {
    return PlayWithoutList(std::to_string(base.size()) +
                           " characters; the list's files need a base of at most " +
                           std::to_string(MaxBulletinBase));
  }
  const std::string list = base + DoorState.BulletinExt.Str();
  std::string hostPath, why;
  if (DosHostPath(list.c_str(), hostPath, why) == DosOk) return;
  // The caller plays as with any list that cannot be opened; the sysop is
  // told which and why.
  SayToSysop("/P " + base + ": the list " + list + (hostPath.empty() ? "" : " (" + hostPath + ")") +
             " cannot be used: " + why + "; callers play without a list");
}
