// The Linux side of the DOS file calls: the table of host file calls,
// filled as the program starts so that every program built on the DOS
// layer (the door, the tools, the tests) finds it in place.
#include "platform/dos/host_file_calls.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <string>

#include "platform/dos/files.h"
#include "platform/host/core/name_lookups.h"
#include "platform/host/host_syscalls.h"

namespace {

int PosixOpen(const char* path, int flags, mode_t mode) {
  return open(path, flags, mode);
}

int PosixRenameNoReplace(const char* from, const char* to) {
  return renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE);
}

}  // namespace

HostSyscallTable HostSyscalls = {
    PosixOpen, close, read, write, lseek, fstat, fsync, rename, PosixRenameNoReplace};

namespace {

// A write past a file-size limit must come back as a short count, as a full
// disk does on DOS, not end the process.
void IgnoreFileSizeSignal() {
  static bool done = false;
  if (done) return;
  std::signal(SIGXFSZ, SIG_IGN);
  done = true;
}

uint16_t DosErrorFromErrno(int error, uint16_t fallback) {
  switch (error) {
    case ENOENT:
      return DosFileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
      return DosPathNotFound;
    case EMFILE:
    case ENFILE:
      return DosTooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EROFS:
    case ETXTBSY:
    case EEXIST:
    case ENOTEMPTY:
    case EXDEV:
    case EBUSY:
      return DosAccessDenied;
    case EBADF:
      return DosInvalidHandle;
    case ENOMEM:
      return DosInsufficientMemory;
    case ENOSPC:
    case EDQUOT:
      return DosDiskFull;
    case EIO:
      // A read or a write names its fault; an open or a create has none.
      return fallback == DosReadFault || fallback == DosWriteFault ? fallback
                                                                   : uint16_t(DosGeneralFailure);
    default:
      return fallback;
  }
}

void FillEntry(const struct stat& st, HostEntry& entry) {
  entry.IsDirectory = S_ISDIR(st.st_mode);
  entry.IsRegular = S_ISREG(st.st_mode);
  entry.ReadOnly = (st.st_mode & S_IWUSR) == 0;
  entry.Size = entry.IsRegular ? static_cast<uint64_t>(st.st_size) : 0;
}

bool LockByte(int fd, int command, short type, uint64_t offset, struct flock& lock) {
  lock = {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  lock.l_start = static_cast<off_t>(offset);
  lock.l_len = 1;
  while (fcntl(fd, command, &lock) != 0) {
    if (errno != EINTR) return false;
  }
  return true;
}

bool HostStatPath(const std::string& path, HostEntry& entry) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return false;
  auto slash = path.find_last_of('/');
  entry.Name = slash == std::string::npos ? path : path.substr(slash + 1);
  FillEntry(st, entry);
  return true;
}

bool HostListDirectory(const std::string& path, std::vector<HostEntry>& entries) {
  entries.clear();
  DIR* dir = opendir(path.c_str());
  if (!dir) return false;
  int dirFd = dirfd(dir);
  while (struct dirent* d = readdir(dir)) {
    std::string name = d->d_name;
    if (name == "." || name == "..") continue;
    HostEntry entry;
    entry.Name = name;
    struct stat st;
    if (fstatat(dirFd, d->d_name, &st, 0) == 0) FillEntry(st, entry);
    entries.push_back(std::move(entry));
  }
  closedir(dir);
  std::sort(entries.begin(), entries.end(),
            [](const HostEntry& a, const HostEntry& b) { return a.Name < b.Name; });
  return true;
}

std::string HostCurrentDirectory() {
  char buffer[4096];
  if (!getcwd(buffer, sizeof buffer)) return ".";
  return buffer;
}

// Opens a regular file with these extra flags; anything else there is 5.
uint16_t OpenRegularFile(const std::string& path, bool write, int extraFlags, int& fd) {
  IgnoreFileSizeSignal();
  const int flags = (write ? O_RDWR : O_RDONLY) | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | extraFlags;
  do {
    fd = HostSyscalls.Open(path.c_str(), flags, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return DosErrorFromErrno(errno, DosAccessDenied);
  struct stat st;
  if (HostSyscalls.Stat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    HostSyscalls.Close(fd);
    fd = -1;
    return DosAccessDenied;
  }
  // O_NONBLOCK only kept a FIFO from hanging the open; files do not need it.
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return DosOk;
}

uint16_t HostOpenFile(const std::string& path, bool write, bool create, int& fd) {
  return OpenRegularFile(path, write, create ? O_CREAT : 0, fd);
}

uint16_t HostCreateNewFile(const std::string& path, int& fd) {
  IgnoreFileSizeSignal();
  // O_EXCL makes the test and the create one step and never follows a link
  // at the last component; O_NOFOLLOW says so again.
  const int flags = O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY;
  do {
    fd = HostSyscalls.Open(path.c_str(), flags, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0 && errno == EEXIST) return DosFileExists;
  if (fd < 0) return DosErrorFromErrno(errno, DosAccessDenied);
  return DosOk;
}

uint16_t HostLockFile(const std::string& path, int& fd) {
  // The lock is a whole-file flock, held per open: it needs only a readable
  // descriptor, so a lock file another user made can be taken by everyone
  // who can read it. O_NOFOLLOW: a planted link is not a lock file.
  const int flags = O_CLOEXEC | O_NOCTTY | O_NOFOLLOW | O_NONBLOCK;
  for (;;) {
    fd = HostSyscalls.Open(path.c_str(), O_RDWR | flags, 0);
    if (fd < 0 && (errno == EACCES || errno == EPERM))
      fd = HostSyscalls.Open(path.c_str(), O_RDONLY | flags, 0);
    if (fd >= 0) break;
    if (errno == EINTR) continue;
    if (errno != ENOENT) return DosErrorFromErrno(errno, DosAccessDenied);
    fd = HostSyscalls.Open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | flags, 0644);
    if (fd >= 0) {
      // Readable by every user whatever the umask, so that nodes running
      // under other users can take it too.
      struct stat st;
      if (HostSyscalls.Stat(fd, &st) == 0) fchmod(fd, (st.st_mode & 07777) | 0444);
      break;
    }
    // Another node made it first: open that one.
    if (errno != EEXIST && errno != EINTR) return DosErrorFromErrno(errno, DosAccessDenied);
  }
  struct stat st;
  if (HostSyscalls.Stat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    HostSyscalls.Close(fd);
    fd = -1;
    return DosAccessDenied;
  }
  int r;
  do {
    r = flock(fd, LOCK_EX | LOCK_NB);
  } while (r != 0 && errno == EINTR);
  if (r != 0) {
    const int error = errno;
    HostSyscalls.Close(fd);
    fd = -1;
    if (error == EWOULDBLOCK) return DosLockViolation;
    return DosErrorFromErrno(error, DosAccessDenied);
  }
  return DosOk;
}

uint16_t HostCloseFile(int fd) {
  if (fd < 0) return DosInvalidHandle;
  // The descriptor is released even when close reports an error, so it is
  // never tried again.
  if (HostSyscalls.Close(fd) != 0 && errno != EINTR) return DosErrorFromErrno(errno, DosWriteFault);
  return DosOk;
}

uint16_t HostRead(int fd, void* buffer, uint32_t count, uint32_t& done) {
  done = 0;
  auto* out = static_cast<uint8_t*>(buffer);
  while (done < count) {
    ssize_t n = HostSyscalls.Read(fd, out + done, count - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      if (done > 0) return DosOk;
      return DosErrorFromErrno(errno, DosReadFault);
    }
    if (n == 0) break;
    done += static_cast<uint32_t>(n);
  }
  return DosOk;
}

uint16_t HostWrite(int fd, const void* buffer, uint32_t count, uint32_t& done) {
  IgnoreFileSizeSignal();
  done = 0;
  auto* in = static_cast<const uint8_t*>(buffer);
  while (done < count) {
    ssize_t n = HostSyscalls.Write(fd, in + done, count - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      if (errno == ENOSPC || errno == EFBIG || errno == EDQUOT) return DosOk;
      if (done > 0) return DosOk;
      return DosErrorFromErrno(errno, DosWriteFault);
    }
    if (n == 0) break;
    done += static_cast<uint32_t>(n);
  }
  return DosOk;
}

uint16_t HostSeek(int fd, int64_t offset, int origin, uint64_t& position) {
  off_t base = 0;
  if (origin == 1) {
    base = HostSyscalls.Seek(fd, 0, SEEK_CUR);
  } else if (origin == 2) {
    struct stat st;
    if (HostSyscalls.Stat(fd, &st) != 0) return DosInvalidHandle;
    base = st.st_size;
  }
  if (base < 0) return DosInvalidHandle;
  int64_t target = static_cast<int64_t>(base) + offset;
  if (target < 0) return DosInvalidFunction;
  off_t at = HostSyscalls.Seek(fd, static_cast<off_t>(target), SEEK_SET);
  if (at < 0) return DosErrorFromErrno(errno, DosInvalidFunction);
  position = static_cast<uint64_t>(at);
  return DosOk;
}

uint16_t HostFileSize(int fd, uint64_t& size) {
  struct stat st;
  if (HostSyscalls.Stat(fd, &st) != 0) return DosInvalidHandle;
  size = static_cast<uint64_t>(st.st_size);
  return DosOk;
}

uint16_t HostTruncateAt(int fd, uint64_t length) {
  IgnoreFileSizeSignal();
  int r;
  do {
    r = ftruncate(fd, static_cast<off_t>(length));
  } while (r != 0 && errno == EINTR);
  if (r != 0) return DosErrorFromErrno(errno, DosWriteFault);
  return DosOk;
}

uint16_t HostSync(int fd) {
  if (HostSyscalls.Sync(fd) != 0 && errno != EINVAL && errno != EROFS) {
    return DosErrorFromErrno(errno, DosWriteFault);
  }
  return DosOk;
}

uint16_t HostMakeReadOnly(int fd) {
  struct stat st;
  if (HostSyscalls.Stat(fd, &st) != 0) return DosInvalidHandle;
  if (fchmod(fd, st.st_mode & ~static_cast<mode_t>(S_IWUSR | S_IWGRP | S_IWOTH)) != 0) {
    return DosErrorFromErrno(errno, DosAccessDenied);
  }
  return DosOk;
}

bool HostDescriptorReadOnly(int fd) {
  struct stat st;
  if (HostSyscalls.Stat(fd, &st) != 0) return false;
  return (st.st_mode & S_IWUSR) == 0;
}

uint16_t HostDelete(const std::string& path) {
  if (unlink(path.c_str()) != 0) return DosErrorFromErrno(errno, DosAccessDenied);
  return DosOk;
}

bool HostIsSymbolicLink(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

uint16_t HostRename(const std::string& from, const std::string& to, bool replace) {
  int r;
  if (replace) {
    r = HostSyscalls.Rename(from.c_str(), to.c_str());
  } else {
    r = HostSyscalls.RenameNoReplace(from.c_str(), to.c_str());
    if (r != 0 && (errno == EINVAL || errno == ENOSYS)) {
      // A file system without the no-replace flag: test, then rename.
      struct stat st;
      if (lstat(to.c_str(), &st) == 0) return DosAccessDenied;
      r = HostSyscalls.Rename(from.c_str(), to.c_str());
    }
  }
  if (r != 0) return DosErrorFromErrno(errno, DosAccessDenied);
  return DosOk;
}

bool HostTakeGate(int fd) {
  // Opens hold the gate for microseconds; a program outside the door that
  // keeps a whole-file lock must not hang the door, so the wait is bounded.
  for (int attempt = 0; attempt < 2000; ++attempt) {
    if (flock(fd, LOCK_EX | LOCK_NB) == 0) return true;
    if (errno != EWOULDBLOCK && errno != EINTR) return false;
    struct timespec pause = {0, 500000};
    nanosleep(&pause, nullptr);
  }
  return false;
}

void HostDropGate(int fd) {
  flock(fd, LOCK_UN);
}

bool HostByteHeldByOthers(int fd, uint64_t offset) {
  struct flock lock;
  if (!LockByte(fd, F_OFD_GETLK, F_WRLCK, offset, lock)) return false;
  return lock.l_type != F_UNLCK;
}

bool HostHoldByte(int fd, uint64_t offset) {
  struct flock lock;
  return LockByte(fd, F_OFD_SETLK, F_RDLCK, offset, lock);
}

// A symbolic link is followed only when this process's user or the owner
// of the folder that holds it made it: the rule the kernel keeps in sticky
// folders, kept here in every folder, since one that several users' doors
// share may be writable by all of them.
constexpr int MaxLinksFollowed = 8;

std::string FolderOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// "nobody (uid 65534)", or "uid 65534" for a user with no name.
std::string UserText(uid_t uid) {
  KeepLookupsInTheProgram();
  const struct passwd* user = getpwuid(uid);
  const std::string id = "uid " + std::to_string(uid);
  return user ? std::string(user->pw_name) + " (" + id + ")" : id;
}

uint16_t HostFollowTrustedLink(const std::string& path, std::string& target, std::string& why) {
  target = path;
  why.clear();
  for (int followed = 0;; ++followed) {
    // The link is held by itself, so that its owner and what it points to
    // are read off one and the same link.
    int fd;
    do {
      fd = open(target.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    // Nothing there: the path is no link, and the caller finds it missing.
    if (fd < 0 && errno == ENOENT) return DosOk;
    if (fd < 0) return DosErrorFromErrno(errno, DosPathNotFound);
    struct stat link;
    if (fstat(fd, &link) != 0 || !S_ISLNK(link.st_mode)) {
      close(fd);
      return DosOk;
    }
    struct stat folder;
    const std::string folderPath = FolderOf(target);
    const bool folderKnown = stat(folderPath.c_str(), &folder) == 0;
    const bool trusted = link.st_uid == geteuid() || (folderKnown && link.st_uid == folder.st_uid);
    if (!trusted || followed == MaxLinksFollowed) {
      close(fd);
      why = !trusted
                ? target + " is a link owned by " + UserText(link.st_uid) +
                      ", neither this door's user " + UserText(geteuid()) +
                      " nor its folder's owner" + (folderKnown ? " " + UserText(folder.st_uid) : "")
                : target + " is one link too many (at most " + std::to_string(MaxLinksFollowed) +
                      " are followed)";
      return DosAccessDenied;
    }
    char buffer[4096];
    const ssize_t length = readlinkat(fd, "", buffer, sizeof buffer);
    close(fd);
    if (length <= 0 || size_t(length) >= sizeof buffer) return DosPathNotFound;
    const std::string next(buffer, size_t(length));
    target = next[0] == '/' ? next : folderPath + "/" + next;
  }
}

uint16_t HostOpenFileNoLink(const std::string& path, bool write, int& fd) {
  return OpenRegularFile(path, write, O_NOFOLLOW, fd);
}

bool HostCarryModeOver(const std::string& from, const std::string& to) {
  struct stat old;
  if (stat(to.c_str(), &old) != 0 || !S_ISREG(old.st_mode)) return true;
  const int fd = open(from.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return false;
  // The owner only where this process may give it (root); the group where
  // this user belongs to it; a refusal leaves the new file as it was made.
  bool kept = fchown(fd, old.st_uid, old.st_gid) == 0 || fchown(fd, uid_t(-1), old.st_gid) == 0;
  kept = fchmod(fd, old.st_mode & 0777) == 0 && kept;
  close(fd);
  return kept;
}

const HostFileCalls PosixFileCalls = {
    HostStatPath,
    HostListDirectory,
    HostCurrentDirectory,
    HostOpenFile,
    HostCreateNewFile,
    HostLockFile,
    HostCloseFile,
    HostRead,
    HostWrite,
    HostSeek,
    HostFileSize,
    HostTruncateAt,
    HostSync,
    HostMakeReadOnly,
    HostDescriptorReadOnly,
    HostDelete,
    HostIsSymbolicLink,
    HostRename,
    HostTakeGate,
    HostDropGate,
    HostByteHeldByOthers,
    HostHoldByte,
    HostFollowTrustedLink,
    HostOpenFileNoLink,
    HostCarryModeOver,
};

const bool PosixFilesInstalled = (HostFiles = PosixFileCalls, true);

}  // namespace
