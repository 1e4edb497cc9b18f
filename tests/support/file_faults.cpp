// The host file calls wrapped: each call is counted under the names it
// touches, and a fault that matches the count fails it.
#include "file_faults.h"

#include <algorithm>
#include <cassert>
#include <map>
#include <utility>

#include "platform/dos/files.h"

namespace {

struct FaultState {
  std::vector<FileFault> Faults;
  std::map<std::pair<FileCall, std::string>, int> Counts;
  std::map<int, std::string> NameOfFd;
};

FileFaults* Active = nullptr;
FaultState State;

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

uint16_t UsualError(FileCall call) {
  switch (call) {
    case FileCall::Open:
      return DosFileNotFound;
    case FileCall::Read:
      return DosReadFault;
    case FileCall::Seek:
      return DosInvalidFunction;
    case FileCall::Size:
      return DosInvalidHandle;
    case FileCall::Rename:
      return DosAccessDenied;
    default:
      return DosWriteFault;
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

uint16_t ErrorOf(const FileFault& fault) {
  return fault.Error ? fault.Error : UsualError(fault.Call);
}

// An open, a create-new and the taking of a lock file all count as opens
// of the name.
template <typename HostCall>
uint16_t CountedOpen(const std::string& path, int& fd, HostCall call) {
  const std::string name = LastComponent(path);
  if (const FileFault* fault = Count(FileCall::Open, name)) {
    fd = -1;
    return ErrorOf(*fault);
  }
  uint16_t error = call();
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
  uint16_t error = Active->Saved.CloseFile(fd);
  if (const FileFault* fault = Count(FileCall::Close, name)) return ErrorOf(*fault);
  return error;
}

uint16_t Read(int fd, void* buffer, uint32_t count, uint32_t& done) {
  if (const FileFault* fault = Count(FileCall::Read, FdName(fd))) {
    done = 0;
    return ErrorOf(*fault);
  }
  return Active->Saved.Read(fd, buffer, count, done);
}

uint16_t Write(int fd, const void* buffer, uint32_t count, uint32_t& done) {
  if (const FileFault* fault = Count(FileCall::Write, FdName(fd))) {
    done = 0;
    if (fault->WriteKeeps < 0) return ErrorOf(*fault);
    uint32_t keep = std::min<uint32_t>(count, uint32_t(fault->WriteKeeps));
    if (keep == 0) return DosOk;
    return Active->Saved.Write(fd, buffer, keep, done);
  }
  return Active->Saved.Write(fd, buffer, count, done);
}

uint16_t Seek(int fd, int64_t offset, int origin, uint64_t& position) {
  if (const FileFault* fault = Count(FileCall::Seek, FdName(fd))) return ErrorOf(*fault);
  return Active->Saved.Seek(fd, offset, origin, position);
}

uint16_t FileSize(int fd, uint64_t& size) {
  if (const FileFault* fault = Count(FileCall::Size, FdName(fd))) return ErrorOf(*fault);
  return Active->Saved.FileSize(fd, size);
}

uint16_t Sync(int fd) {
  if (const FileFault* fault = Count(FileCall::Sync, FdName(fd))) return ErrorOf(*fault);
  return Active->Saved.Sync(fd);
}

uint16_t Rename(const std::string& from, const std::string& to, bool replace) {
  const std::string source = LastComponent(from);
  const std::string target = LastComponent(to);
  const FileFault* fault = Count(FileCall::Rename, source);
  if (target != source) {
    if (const FileFault* onTarget = Count(FileCall::Rename, target)) fault = onTarget;
  }
  if (fault) return ErrorOf(*fault);
  return Active->Saved.Rename(from, to, replace);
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
}

FileFaults::~FileFaults() {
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
