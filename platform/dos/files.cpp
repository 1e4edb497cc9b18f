// DOS file handles over host descriptors.
#include "platform/dos/files.h"

#include <string>
#include <vector>

#include "platform/console/cp437.h"
#include "platform/dos/dos_names.h"
#include "platform/dos/find.h"
#include "platform/dos/host_file_calls.h"
#include "platform/dos/sharing.h"
#include "platform/dos/standard_error.h"
#include "platform/dos/sysop_log.h"
#include "platform/dos/system.h"
#include "platform/pc/checkpoint.h"

namespace {

// Handles 0 to 4 are the standard devices; files get 5 and up, and the
// table ends at 20 as with FILES=20.
constexpr uint16_t FirstFileHandle = 5;
constexpr uint16_t HandleLimit = 20;

struct DosHandle {
  bool Open = false;
  int Fd = -1;
  bool CanRead = false;
  bool CanWrite = false;
  std::string DosName;  // for the sysop's log
  std::string HostPath;
};

DosHandle Handles[HandleLimit];
uint16_t ExtendedError = 0;

void NoteExtendedError(uint16_t error, bool held) {
  if (error) ExtendedError = held ? uint16_t(DosSharingViolation) : error;
}

bool SharingLoaded() {
  return DosVersionMajor() >= 3;
}

DosHandle* Lookup(uint16_t handle) {
  if (handle < FirstFileHandle || handle >= HandleLimit || !Handles[handle].Open) return nullptr;
  return &Handles[handle];
}

bool FreeHandle(uint16_t& handle) {
  for (uint16_t h = FirstFileHandle; h < HandleLimit; ++h) {
    if (!Handles[h].Open) {
      handle = h;
      return true;
    }
  }
  return false;
}

// The names whose link the trust rule refused and that were said: each
// once a run, however often the door tries them.
std::vector<std::string> RefusedLinksSaid;

void SayRefusedLink(const char* name, const std::string& why) {
  const std::string dosName = name ? name : "";
  for (const std::string& said : RefusedLinksSaid) {
    if (said == dosName) return;
  }
  if (RefusedLinksSaid.size() < 16) RefusedLinksSaid.push_back(dosName);
  const std::string line = "cannot use " + Cp437ToUtf8(dosName) + ": " + why + "; not followed";
  WriteStandardErrorLine("quorixtg: " + line);
  LogSysopEvent(line);
}

// Under the trusted rule, resolved comes to stand for the file that a
// followed link leads to. refused is set (and the refusal said) when the
// rule does not follow the link.
uint16_t FollowTrustedLink(const char* name, ResolvedName& resolved, bool& refused) {
  std::string target, why;
  if (uint16_t error = HostFiles.FollowTrustedLink(resolved.HostPath, target, why)) {
    refused = !why.empty();
    if (refused) SayRefusedLink(name, why);
    return error;
  }
  if (target == resolved.HostPath) return DosOk;
  resolved.HostPath = target;
  resolved.Exists = HostFiles.StatPath(target, resolved.Entry);
  return DosOk;
}

// The open itself. held is set when another open's sharing mode refused it.
uint16_t OpenHandle(const char* name, uint8_t mode, DosLinkRule links, uint16_t& handle,
                    std::string& hostPath, bool& held, bool& refused) {
  uint8_t access = mode & 0x07;
  uint8_t sharing = (mode >> 4) & 0x07;
  if (access > 2) return DosInvalidAccess;
  if (!SharingLoaded()) sharing = 0;
  if (sharing > 4) return DosInvalidAccess;

  ResolvedName resolved;
  if (uint16_t error = ResolveDosName(name, false, resolved)) return error;
  hostPath = resolved.HostPath;
  const bool trusted = links == DosLinkRule::Trusted;
  if (trusted) {
    if (uint16_t error = FollowTrustedLink(name, resolved, refused)) return error;
    hostPath = resolved.HostPath;
  }
  if (!resolved.Exists) return DosFileNotFound;
  if (!resolved.Entry.IsRegular) return DosAccessDenied;
  if (access != 0 && resolved.Entry.ReadOnly) return DosAccessDenied;
  uint16_t slot;
  if (!FreeHandle(slot)) return DosTooManyOpenFiles;

  int fd;
  // A link that appeared at the name since it was judged is not followed.
  const uint16_t opened = trusted ? HostFiles.OpenFileNoLink(resolved.HostPath, access != 0, fd)
                                  : HostFiles.OpenFile(resolved.HostPath, access != 0, false, fd);
  if (opened) return opened;
  if (SharingLoaded()) {
    if (uint16_t error = TakeShareLocks(fd, access, sharing, HostFiles.DescriptorReadOnly(fd))) {
      HostFiles.CloseFile(fd);
      held = true;
      return error;
    }
  }
  Handles[slot] = DosHandle{true, fd, access != 1, access != 0, name, resolved.HostPath};
  handle = slot;
  return DosOk;
}

// Create, cutting a file that is there to length 0, or with mustBeNew
// create a file that is not there yet; either way opened read/write in
// compatibility mode. held is set when another open's sharing mode refused
// it.
uint16_t CreateHandle(const char* name, uint8_t attribute, bool mustBeNew, DosLinkRule links,
                      uint16_t& handle, std::string& hostPath, bool& held, bool& refused) {
  ResolvedName resolved;
  if (uint16_t error = ResolveDosName(name, false, resolved)) return error;
  hostPath = resolved.HostPath;
  if (links == DosLinkRule::Trusted) {
    if (uint16_t error = FollowTrustedLink(name, resolved, refused)) return error;
    hostPath = resolved.HostPath;
  }
  if (mustBeNew && resolved.Exists) return DosFileExists;
  if (resolved.Exists && (!resolved.Entry.IsRegular || resolved.Entry.ReadOnly)) {
    return DosAccessDenied;
  }
  if (attribute & (AttrVolumeLabel | AttrDirectory)) return DosAccessDenied;
  uint16_t slot;
  if (!FreeHandle(slot)) return DosTooManyOpenFiles;

  int fd;
  uint16_t error = mustBeNew ? HostFiles.CreateNewFile(resolved.HostPath, fd)
                             : HostFiles.OpenFile(resolved.HostPath, true, true, fd);
  if (error) return error;
  // The file is cut only once the sharing rules allow this open, so that a
  // refused create leaves another node's file whole.
  if (SharingLoaded()) {
    if (uint16_t shareError = TakeShareLocks(fd, 2, 0, false)) {
      HostFiles.CloseFile(fd);
      held = true;
      return shareError;
    }
  }
  if (!mustBeNew) error = HostFiles.TruncateAt(fd, 0);
  if (!error && (attribute & AttrReadOnly)) error = HostFiles.MakeReadOnly(fd);
  if (error) {
    HostFiles.CloseFile(fd);
    return error;
  }
  Handles[slot] = DosHandle{true, fd, true, true, name, resolved.HostPath};
  handle = slot;
  return DosOk;
}

uint16_t LockHandle(const char* name, uint16_t& handle, std::string& hostPath) {
  ResolvedName resolved;
  if (uint16_t error = ResolveDosName(name, false, resolved)) return error;
  hostPath = resolved.HostPath;
  if (resolved.Exists && !resolved.Entry.IsRegular) return DosAccessDenied;
  uint16_t slot;
  if (!FreeHandle(slot)) return DosTooManyOpenFiles;
  int fd;
  if (uint16_t error = HostFiles.LockFile(resolved.HostPath, fd)) return error;
  Handles[slot] = DosHandle{true, fd, false, false, name, resolved.HostPath};
  handle = slot;
  return DosOk;
}

}  // namespace

// A missing file and a file another open holds are answers the door acts
// on (an optional file, the lock wait), not failures for the log.
uint16_t DosOpen(const char* name, uint8_t mode, uint16_t& handle, DosLinkRule links) {
  CheckpointBeforeHostCall();
  std::string hostPath;
  bool held = false, refused = false;
  uint16_t error = OpenHandle(name, mode, links, handle, hostPath, held, refused);
  NoteExtendedError(error, held);
  if (error && error != DosFileNotFound && !held && !refused) {
    LogFileFailure("open", name, hostPath, error);
  }
  return error;
}

namespace {

// A name that is there is create-new's answer the door acts on (another
// node made the file first), not a failure for the log.
uint16_t LoggedCreate(const char* name, uint8_t attribute, bool mustBeNew, DosLinkRule links,
                      uint16_t& handle) {
  CheckpointBeforeHostCall();
  std::string hostPath;
  bool held = false, refused = false;
  uint16_t error = CreateHandle(name, attribute, mustBeNew, links, handle, hostPath, held, refused);
  NoteExtendedError(error, held);
  if (error && !held && !refused && !(mustBeNew && error == DosFileExists)) {
    LogFileFailure("create", name, hostPath, error);
  }
  return error;
}

}  // namespace

uint16_t DosCreate(const char* name, uint8_t attribute, uint16_t& handle) {
  return LoggedCreate(name, attribute, false, DosLinkRule::Host, handle);
}

uint16_t DosCreateNew(const char* name, uint8_t attribute, uint16_t& handle, DosLinkRule links) {
  return LoggedCreate(name, attribute, true, links, handle);
}

// A lock another node holds is the lock wait's answer, not a failure.
uint16_t DosLockFile(const char* name, uint16_t& handle) {
  CheckpointBeforeHostCall();
  std::string hostPath;
  uint16_t error = LockHandle(name, handle, hostPath);
  if (error && error != DosLockViolation) LogFileFailure("open", name, hostPath, error);
  return error;
}

uint16_t DosExtendedError() {
  return ExtendedError;
}

uint16_t DosRead(uint16_t handle, void* buffer, uint16_t count, uint16_t& done) {
  CheckpointBeforeHostCall();
  done = 0;
  DosHandle* h = Lookup(handle);
  if (!h) return DosInvalidHandle;
  if (!h->CanRead) return DosAccessDenied;
  if (count == 0) return DosOk;
  uint32_t got = 0;
  uint16_t error = HostFiles.Read(h->Fd, buffer, count, got);
  done = static_cast<uint16_t>(got);
  if (error) LogFileFailure("read", h->DosName.c_str(), h->HostPath, error);
  return error;
}

uint16_t DosWrite(uint16_t handle, const void* buffer, uint16_t count, uint16_t& done) {
  CheckpointBeforeHostCall();
  done = 0;
  DosHandle* h = Lookup(handle);
  if (!h) return DosInvalidHandle;
  if (!h->CanWrite) return DosAccessDenied;
  if (count == 0) {
    // As on DOS, a write of nothing sets the file's length to the position.
    uint64_t position;
    if (uint16_t error = HostFiles.Seek(h->Fd, 0, 1, position)) return error;
    return HostFiles.TruncateAt(h->Fd, position);
  }
  uint32_t put = 0;
  uint16_t error = HostFiles.Write(h->Fd, buffer, count, put);
  done = static_cast<uint16_t>(put);
  if (error) {
    LogFileFailure("write", h->DosName.c_str(), h->HostPath, error);
  } else if (put < count) {
    LogShortWrite(h->DosName.c_str(), h->HostPath, put, count);
  }
  return error;
}

uint16_t DosClose(uint16_t handle) {
  CheckpointBeforeHostCall();
  DosHandle* h = Lookup(handle);
  if (!h) return DosInvalidHandle;
  const int fd = h->Fd;
  *h = DosHandle();
  return HostFiles.CloseFile(fd);
}

uint16_t DosSeek(uint16_t handle, int32_t offset, uint8_t origin, uint32_t& position) {
  CheckpointBeforeHostCall();
  DosHandle* h = Lookup(handle);
  if (!h) return DosInvalidHandle;
  if (origin > 2) return DosInvalidFunction;
  uint64_t at;
  if (uint16_t error = HostFiles.Seek(h->Fd, offset, origin, at)) return error;
  if (at > 0xFFFFFFFFu) return DosInvalidFunction;
  position = static_cast<uint32_t>(at);
  return DosOk;
}

uint16_t DosFileSize(uint16_t handle, uint32_t& size) {
  CheckpointBeforeHostCall();
  DosHandle* h = Lookup(handle);
  if (!h) return DosInvalidHandle;
  uint64_t length;
  if (uint16_t error = HostFiles.FileSize(h->Fd, length)) return error;
  size = length > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<uint32_t>(length);
  return DosOk;
}

uint16_t DosCommit(uint16_t handle) {
  CheckpointBeforeHostCall();
  DosHandle* h = Lookup(handle);
  if (!h) return DosInvalidHandle;
  return HostFiles.Sync(h->Fd);
}

uint16_t DosDelete(const char* name) {
  CheckpointBeforeHostCall();
  ResolvedName resolved;
  if (uint16_t error = ResolveDosName(name, false, resolved)) return error;
  if (!resolved.Exists) return DosFileNotFound;
  // A link goes as a name of its own; whatever it points to is never
  // opened or touched.
  if (HostFiles.IsSymbolicLink(resolved.HostPath)) return HostFiles.Delete(resolved.HostPath);
  if (!resolved.Entry.IsRegular || resolved.Entry.ReadOnly) return DosAccessDenied;
  if (SharingLoaded()) {
    // With sharing, a file that someone has open cannot be deleted.
    int fd;
    if (HostFiles.OpenFile(resolved.HostPath, false, false, fd) == DosOk) {
      bool busy = FileOpenElsewhere(fd);
      HostFiles.CloseFile(fd);
      if (busy) return DosAccessDenied;
    }
  }
  return HostFiles.Delete(resolved.HostPath);
}

uint16_t DosRename(const char* from, const char* to) {
  CheckpointBeforeHostCall();
  ResolvedName source, target;
  if (uint16_t error = ResolveDosName(from, false, source)) return error;
  if (!source.Exists) return DosFileNotFound;
  if (uint16_t error = ResolveDosName(to, false, target)) return error;
  if (target.Exists) return DosAccessDenied;
  return HostFiles.Rename(source.HostPath, target.HostPath, false);
}

uint16_t DosReplace(const char* from, const char* to, DosLinkRule links) {
  CheckpointBeforeHostCall();
  ResolvedName source, target;
  if (uint16_t error = ResolveDosName(from, false, source)) return error;
  if (!source.Exists || !source.Entry.IsRegular)
    return source.Exists ? DosAccessDenied : DosFileNotFound;
  if (uint16_t error = ResolveDosName(to, false, target)) return error;
  const bool trusted = links == DosLinkRule::Trusted;
  bool refused = false;
  if (trusted) {
    if (uint16_t error = FollowTrustedLink(to, target, refused)) return error;
  }
  if (target.Exists && (!target.Entry.IsRegular || target.Entry.ReadOnly)) return DosAccessDenied;
  // What a sysop gave the list (its mode, its group) stays with the new one.
  if (trusted) HostFiles.CarryModeOver(source.HostPath, target.HostPath);
  return HostFiles.Rename(source.HostPath, target.HostPath, true);
}

uint16_t DosHostPath(const char* name, std::string& hostPath) {
  std::string why;
  uint16_t error = DosHostPath(name, hostPath, why);
  if (error) hostPath.clear();
  return error;
}

uint16_t DosHostPath(const char* name, std::string& hostPath, std::string& why) {
  hostPath.clear();
  why.clear();
  ResolvedName resolved;
  NameFault fault;
  if (uint16_t error = ResolveDosName(name, false, resolved, &fault)) {
    hostPath = fault.HostPath;
    why = fault.Why;
    return error;
  }
  hostPath = resolved.HostPath;
  return DosOk;
}

void CloseAllDosHandles() {
  RefusedLinksSaid.clear();
  for (DosHandle& h : Handles) {
    if (h.Open) HostFiles.CloseFile(h.Fd);
    h = DosHandle();
  }
}
