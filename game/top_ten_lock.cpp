// The lock that lets one node at a time update the top-ten list, and the
// waits on other nodes.
#include "base/door_state.h"
#include "game/top_ten.h"
#include "platform/dos/files.h"
#include "platform/pc/clock.h"
#include "platform/pc/delay.h"

namespace {

// Readers of the list never touch this file; it is never replaced.
ShortText<255> LockFileName() {
  return DoorState.BulletinBase + ".$LK";
}

}  // namespace

bool PauseForOtherNode(int64_t startMs, int boundSeconds) {
  if (RealMillis() - startMs > int64_t(boundSeconds) * 1000) return false;
  WaitRealMillisecond();
  return true;
}

uint16_t TakeTopTenLock(uint16_t& handle) {
  const std::string name = LockFileName().Str();
  const int64_t start = RealMillis();
  for (;;) {
    const uint16_t status = DosLockFile(name.c_str(), handle);
    // An update holds the lock for a few milliseconds.
    if (status != DosLockViolation || !PauseForOtherNode(start, TopTenLockWaitSeconds)) {
      return status;
    }
  }
}

void ReleaseTopTenLock(uint16_t handle) {
  DosClose(handle);
}
