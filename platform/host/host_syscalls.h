#pragma once
// The POSIX calls beneath the host file calls (platform/dos/host_file_calls.h),
// as one program-wide table: each entry is the system call itself, and the
// host file calls reach the system only through it, then turn errno into
// the DOS error. A test may swap an entry, as long as it puts the one before
// back, to make the system fail as a disk would: the door's own mapping of
// the error then runs as it would for a real fault.
#include <sys/stat.h>
#include <sys/types.h>

struct HostSyscallTable {
  int (*Open)(const char* path, int flags, mode_t mode);
  int (*Close)(int fd);
  ssize_t (*Read)(int fd, void* buffer, size_t count);
  ssize_t (*Write)(int fd, const void* buffer, size_t count);
  off_t (*Seek)(int fd, off_t offset, int whence);
  int (*Stat)(int fd, struct stat* st);
  int (*Sync)(int fd);
  int (*Rename)(const char* from, const char* to);
  // A rename that fails (EEXIST) when the target is there.
  int (*RenameNoReplace)(const char* from, const char* to);
};

extern HostSyscallTable HostSyscalls;
