// Sharing as locks: every open holds shared locks on the bytes that say
// what it does (reads, writes) and what it forbids (others reading, others
// writing), or the one byte of a compatibility-mode open. A new open tests
// the bytes its own access and denials meet; any lock there from another
// open is a conflict. The bytes lie far beyond any data, so they never get
// in the way of a program that locks records.
#include "platform/dos/sharing.h"

#include "platform/dos/files.h"
#include "platform/host/host_files.h"

namespace {

constexpr uint64_t ShareBase = uint64_t(1) << 62;
enum ShareByte : uint64_t {
  HasRead = ShareBase,
  HasWrite = ShareBase + 1,
  DeniesRead = ShareBase + 2,
  DeniesWrite = ShareBase + 3,
  InCompatibilityMode = ShareBase + 4,
  InSharingMode = ShareBase + 5,
};

}  // namespace

uint16_t TakeShareLocks(int fd, uint8_t access, uint8_t sharing, bool readOnlyFile) {
  // DOS takes a read-only open of a read-only file in compatibility mode as
  // deny write, so such a file can be read by everyone in any mode but deny
  // read and deny all.
  if (sharing == 0 && access == 0 && readOnlyFile) sharing = 2;
  bool compatible = sharing == 0;
  bool reads = access != 1;
  bool writes = access != 0;
  bool deniesRead = sharing == 1 || sharing == 3;
  bool deniesWrite = sharing == 1 || sharing == 2;

  if (!HostTakeGate(fd)) return DosAccessDenied;
  bool conflict;
  if (compatible) {
    conflict = HostByteHeldByOthers(fd, InSharingMode);
  } else {
    conflict = HostByteHeldByOthers(fd, InCompatibilityMode) ||
               (reads && HostByteHeldByOthers(fd, DeniesRead)) ||
               (writes && HostByteHeldByOthers(fd, DeniesWrite)) ||
               (deniesRead && HostByteHeldByOthers(fd, HasRead)) ||
               (deniesWrite && HostByteHeldByOthers(fd, HasWrite));
  }
  bool held = true;
  if (!conflict) {
    if (compatible) {
      held = HostHoldByte(fd, InCompatibilityMode);
    } else {
      held = HostHoldByte(fd, InSharingMode);
      if (held && reads) held = HostHoldByte(fd, HasRead);
      if (held && writes) held = HostHoldByte(fd, HasWrite);
      if (held && deniesRead) held = HostHoldByte(fd, DeniesRead);
      if (held && deniesWrite) held = HostHoldByte(fd, DeniesWrite);
    }
  }
  HostDropGate(fd);
  return conflict || !held ? DosAccessDenied : DosOk;
}

bool FileOpenElsewhere(int fd) {
  return HostByteHeldByOthers(fd, InCompatibilityMode) || HostByteHeldByOthers(fd, InSharingMode);
}
