// The lock that lets one node at a time update the top-ten list.
#include "flow/door_state.h"
#include "flow/time_allowance.h"
#include "game/top_ten.h"
#include "platform/dos/files.h"
#include "platform/pc/delay.h"
#include "sharefile/shared_text_file.h"

namespace {

// Read/write, deny all: a second updater is refused with error 5 until the
// first closes. Readers of the list never open this file.
constexpr uint8_t LockOpenMode = 0x12;

ShortText<255> LockFileName() {
  return DoorState.BulletinBase + ".$LK";
}

}  // namespace

bool TakeTopTenLock(uint16_t& handle) {
  const std::string name = LockFileName().Str();
  const SecondsOfDay start = SecondsOfDayNow();
  for (;;) {
    uint16_t status = DosOpen(name.c_str(), LockOpenMode, handle);
    if (status == DosOk) return true;
    if (status == DosFileNotFound) {
      // Another node creating it at the same moment is harmless: a create
      // refused by a holder's lock leaves its file as it is.
      uint16_t created = NoHandle;
      if (DosCreate(name.c_str(), 0, created) == DosOk) {
        DosClose(created);
        continue;
      }
    } else if (status != DosAccessDenied) {
      return false;
    }
    if (ElapsedSeconds(start) > TopTenLockWaitSeconds) return false;
    // A short step: an update holds the lock for a few milliseconds, and on
    // the virtual clock the bound then still gives thousands of tries.
    WaitOneMillisecond();
  }
}

void ReleaseTopTenLock(uint16_t handle) {
  DosClose(handle);
}
