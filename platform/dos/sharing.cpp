// Sharing as locks: every open holds shared locks on the bytes that say
// what it does (reads, writes) and what it forbids (others reading, others
// writing), or the one byte of a compatibility-mode open. A new open tests
// the bytes its own access and denials meet; any lock there from another
// open is a conflict. The bytes lie far beyond any data, so they never get
// in the way of a program that locks records.
#include "platform/dos/sharing.h"

#include "platform/dos/files.h"
#include "platform/dos/host_file_calls.h"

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

  if (!HostFiles.TakeGate(fd)) return DosAccessDenied;
  bool conflict;
  if (compatible) {
    conflict = HostFiles.ByteHeldByOthers(fd, InSharingMode);
  } else {
    conflict = HostFiles.ByteHeldByOthers(fd, InCompatibilityMode) ||
               (reads && HostFiles.ByteHeldByOthers(fd, DeniesRead)) ||
               (writes && HostFiles.ByteHeldByOthers(fd, DeniesWrite)) ||
               (deniesRead && HostFiles.ByteHeldByOthers(fd, HasRead)) ||
               (deniesWrite && HostFiles.ByteHeldByOthers(fd, HasWrite));
  }
  bool held = true;
  if (!conflict) {
    if (compatible) {
      held = HostFiles.HoldByte(fd, InCompatibilityMode);
    } else {
      held = HostFiles.HoldByte(fd, InSharingMode);
      if (held && reads) held = HostFiles.HoldByte(fd, HasRead);
      if (held && writes) held = HostFiles.HoldByte(fd, HasWrite);
      if (held && deniesRead) held = HostFiles.HoldByte(fd, DeniesRead);
      if (held && deniesWrite) held = HostFiles.HoldByte(fd, DeniesWrite);
    }
  }
  HostFiles.DropGate(fd);
  return conflict || !held ? DosAccessDenied : DosOk;
}

bool FileOpenElsewhere(int fd) {
  return HostFiles.ByteHeldByOthers(fd, InCompatibilityMode) ||
         HostFiles.ByteHeldByOthers(fd, InSharingMode);
}
