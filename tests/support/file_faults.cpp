// The host file calls wrapped: each call is counted under the names it
// touches, and a fault that matches the count makes the system calls
// beneath it fail with an errno, so the host's own mapping of errno to the
// DOS error runs as it would for a real fault.
#include "file_faults.h"

#include <algorithm>
#include <cassert>
#include <cerrno>
#include <map>
#include <utility>

#include "platform/dos/files.h"
#include "platform/host/host_syscalls.h"

namespace {

struct FaultState {
  std::vector<FileFault> Faults;
  std::map<std::pair<FileCall, std::string>, int> Counts;
  std::map<int, std::string> NameOfFd;
};

FileFaults* Active = nullptr;
FaultState State;
HostSyscallTable SavedSyscalls;

// The fault of the host file call running now: the system calls of its
// kind fail with Errno until it returns (a write first puts Keeps bytes).
struct Armed {
  FileCall Call = FileCall::Read;
  int Errno = 0;
  int64_t Keeps = -1;
  int64_t Written = 0;  // of Keeps
};
Armed* Now = nullptr;

std::string Folded(const std::string& name) {
  std::string folded = name;
  for (char& c : folded) {
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  }
  return folded;
}

std::string LastComponent(const std::string& path) {
  size_t slash = path.find_last_of('/');
  return Folded(slash == std::string::npos ? path : path.substr(slash + 1));
}

// The errno a system call fails with for the DOS error a fault asks for;
// the kind's usual one when it asks for none.
int ErrnoFor(const FileFault& fault) {
  switch (fault.Error) {
    case DosFileNotFound:
      return ENOENT;
    case DosPathNotFound:
      return ENOTDIR;
    case DosTooManyOpenFiles:
      return EMFILE;
    case DosAccessDenied:
      return EACCES;
    case DosInvalidHandle:
      return EBADF;
    case DosInsufficientMemory:
      return ENOMEM;
    case 0:
      break;
    default:
      // DosReadFault, DosWriteFault, DosInvalidFunction: what the host
      // gives for an error it has no DOS name for.
      return EIO;
  }
  switch (fault.Call) {
    case FileCall::Open:
      return ENOENT;
    case FileCall::Seek:
      return EINVAL;
    case FileCall::Size:
      return EBADF;
    case FileCall::Rename:
      return EACCES;
    default:
      return EIO;
  }
}

// Counts the call under the name and gives the fault it meets, if any.
const FileFault* Count(FileCall call, const std::string& name) {
  if (name.empty()) return nullptr;
  int seen = ++State.Counts[{call, name}];
  for (const FileFault& fault : State.Faults) {
    if (fault.Call != call || Folded(fault.Name) != name) continue;
    if (seen >= fault.Nth && seen - fault.Nth < fault.Times) return &fault;
  }
  return nullptr;
}

std::string FdName(int fd) {
  auto it = State.NameOfFd.find(fd);
  return it == State.NameOfFd.end() ? std::string() : it->second;
}

// Runs the host file call with the fault, if any, armed beneath it.
template <typename HostCall>
uint16_t Run(FileCall call, const FileFault* fault, HostCall hostCall) {
  if (!fault) return hostCall();
  Armed armed{call, ErrnoFor(*fault), fault->WriteKeeps};
  Now = &armed;
  uint16_t result = hostCall();
  Now = nullptr;
  return result;
}

// True, with errno set, when the system call of this kind is to fail.
bool Fails(FileCall call) {
  if (!Now || Now->Call != call) return false;
  errno = Now->Errno;
  return true;
}

int FaultyOpen(const char* path, int flags, mode_t mode) {
  if (Fails(FileCall::Open)) return -1;
  return SavedSyscalls.Open(path, flags, mode);
}

// A failed close still lets the descriptor go, as close(2) does.
int FaultyClose(int fd) {
  const int result = SavedSyscalls.Close(fd);
  if (Fails(FileCall::Close)) return -1;
  return result;
}

ssize_t FaultyRead(int fd, void* buffer, size_t count) {
  if (Fails(FileCall::Read)) return -1;
  return SavedSyscalls.Read(fd, buffer, count);
}

// A fault that keeps bytes is a disk that fills up: what fits is written,
// then the disk is full.
ssize_t FaultyWrite(int fd, const void* buffer, size_t count) {
  if (!Now || Now->Call != FileCall::Write) return SavedSyscalls.Write(fd, buffer, count);
  if (Now->Keeps < 0) {
    errno = Now->Errno;
    return -1;
  }
  const int64_t room = Now->Keeps - Now->Written;
  if (room <= 0) {
    errno = ENOSPC;
    return -1;
  }
  const ssize_t n = SavedSyscalls.Write(fd, buffer, std::min<size_t>(count, size_t(room)));
  if (n > 0) Now->Written += n;
  return n;
}

off_t FaultySeek(int fd, off_t offset, int whence) {
  if (Fails(FileCall::Seek)) return -1;
  return SavedSyscalls.Seek(fd, offset, whence);
}

int FaultyStat(int fd, struct stat* st) {
  if (Fails(FileCall::Size)) return -1;
  return SavedSyscalls.Stat(fd, st);
}

int FaultySync(int fd) {
  if (Fails(FileCall::Sync)) return -1;
  return SavedSyscalls.Sync(fd);
}

int FaultyRename(const char* from, const char* to) {
  if (Fails(FileCall::Rename)) return -1;
  return SavedSyscalls.Rename(from, to);
}

int FaultyRenameNoReplace(const char* from, const char* to) {
  if (Fails(FileCall::Rename)) return -1;
  return SavedSyscalls.RenameNoReplace(from, to);
}

// An open, a create-new and the taking of a lock file all count as opens
// of the name.
template <typename HostCall>
uint16_t CountedOpen(const std::string& path, int& fd, HostCall call) {
  const std::string name = LastComponent(path);
  uint16_t error = Run(FileCall::Open, Count(FileCall::Open, name), call);
  if (error == 0) State.NameOfFd[fd] = name;
  return error;
}

uint16_t OpenFile(const std::string& path, bool write, bool create, int& fd) {
  return CountedOpen(path, fd, [&] { return Active->Saved.OpenFile(path, write, create, fd); });
}

uint16_t OpenFileNoLink(const std::string& path, bool write, int& fd) {
  return CountedOpen(path, fd, [&] { return Active->Saved.OpenFileNoLink(path, write, fd); });
}

uint16_t CreateNewFile(const std::string& path, int& fd) {
  return CountedOpen(path, fd, [&] { return Active->Saved.CreateNewFile(path, fd); });
}

uint16_t LockFile(const std::string& path, int& fd) {
  return CountedOpen(path, fd, [&] { return Active->Saved.LockFile(path, fd); });
}

uint16_t CloseFile(int fd) {
  const std::string name = FdName(fd);
  State.NameOfFd.erase(fd);
  return Run(FileCall::Close, Count(FileCall::Close, name),
             [&] { return Active->Saved.CloseFile(fd); });
}

uint16_t Read(int fd, void* buffer, uint32_t count, uint32_t& done) {
  return Run(FileCall::Read, Count(FileCall::Read, FdName(fd)),
             [&] { return Active->Saved.Read(fd, buffer, count, done); });
}

uint16_t Write(int fd, const void* buffer, uint32_t count, uint32_t& done) {
  return Run(FileCall::Write, Count(FileCall::Write, FdName(fd)),
             [&] { return Active->Saved.Write(fd, buffer, count, done); });
}

uint16_t Seek(int fd, int64_t offset, int origin, uint64_t& position) {
  return Run(FileCall::Seek, Count(FileCall::Seek, FdName(fd)),
             [&] { return Active->Saved.Seek(fd, offset, origin, position); });
}

uint16_t FileSize(int fd, uint64_t& size) {
  return Run(FileCall::Size, Count(FileCall::Size, FdName(fd)),
             [&] { return Active->Saved.FileSize(fd, size); });
}

uint16_t Sync(int fd) {
  return Run(FileCall::Sync, Count(FileCall::Sync, FdName(fd)),
             [&] { return Active->Saved.Sync(fd); });
}

uint16_t Rename(const std::string& from, const std::string& to, bool replace) {
  const std::string source = LastComponent(from);
  const std::string target = LastComponent(to);
  const FileFault* fault = Count(FileCall::Rename, source);
  if (target != source) {
    if (const FileFault* onTarget = Count(FileCall::Rename, target)) fault = onTarget;
  }
  return Run(FileCall::Rename, fault, [&] { return Active->Saved.Rename(from, to, replace); });
}

}  // namespace

FileFaults::FileFaults() : Saved(HostFiles) {
  assert(!Active && "one FileFaults at a time");
  Active = this;
  State = FaultState();
  HostFiles.OpenFile = OpenFile;
  HostFiles.OpenFileNoLink = OpenFileNoLink;
  HostFiles.CreateNewFile = CreateNewFile;
  HostFiles.LockFile = LockFile;
  HostFiles.CloseFile = CloseFile;
  HostFiles.Read = Read;
  HostFiles.Write = Write;
  HostFiles.Seek = Seek;
  HostFiles.FileSize = FileSize;
  HostFiles.Sync = Sync;
  HostFiles.Rename = Rename;
  SavedSyscalls = HostSyscalls;
  HostSyscalls = {FaultyOpen, FaultyClose, FaultyRead,   FaultyWrite,          FaultySeek,
                  FaultyStat, FaultySync,  FaultyRename, FaultyRenameNoReplace};
}

FileFaults::~FileFaults() {
  HostSyscalls = SavedSyscalls;
  HostFiles = Saved;
  State = FaultState();
  Active = nullptr;
}

void FileFaults::Add(const FileFault& fault) {
  State.Faults.push_back(fault);
}

int FileFaults::Calls(FileCall call, const std::string& name) const {
  auto it = State.Counts.find({call, Folded(name)});
  return it == State.Counts.end() ? 0 : it->second;
}
