#pragma once
// The host's file calls beneath the DOS file layer, as one program-wide
// table of entries, each a POSIX call on a host path or descriptor with its
// result as a DOS error code (platform/dos/files.h). The DOS layer keeps
// its names, handles and sharing rules and reaches the host only through
// this table. The host fills it before the program starts
// (platform/host/host_files.cpp); a test may swap any entry, as long as it
// puts the one before back, to make a named file's Nth read, write, sync,
// close, rename or open fail.
#include <cstdint>
#include <string>
#include <vector>

struct HostEntry {
  std::string Name;
  bool IsDirectory = false;
  bool IsRegular = false;
  bool ReadOnly = false;  // the owner may not write it
  uint64_t Size = 0;
};

struct HostFileCalls {
  // What a host path is; false when nothing is there.
  bool (*StatPath)(const std::string& path, HostEntry& entry);
  // A directory's entries sorted by name, "." and ".." left out; false when
  // it cannot be read.
  bool (*ListDirectory)(const std::string& path, std::vector<HostEntry>& entries);
  std::string (*CurrentDirectory)();

  // Open a regular file: read only, or read and write (a write-only DOS
  // open keeps a readable descriptor so that it can hold its sharing
  // locks). create makes a missing file; nothing is ever cut here.
  uint16_t (*OpenFile)(const std::string& path, bool write, bool create, int& fd);
  // Create a regular file, read and write, that does not exist yet: 80
  // when anything is at the path, a symbolic link included, which is never
  // followed.
  uint16_t (*CreateNewFile)(const std::string& path, int& fd);
  // Open a lock file (created empty when missing, readable by every user)
  // and hold it against every other open, in this process or another:
  // 33 while another open holds it. Closing the descriptor gives it up.
  uint16_t (*LockFile)(const std::string& path, int& fd);
  // The descriptor is gone whatever the result; an error is a write the
  // host could not finish.
  uint16_t (*CloseFile)(int fd);
  uint16_t (*Read)(int fd, void* buffer, uint32_t count, uint32_t& done);
  // A short count with result 0: the disk is full or a size limit was met.
  uint16_t (*Write)(int fd, const void* buffer, uint32_t count, uint32_t& done);
  // origin 0 start, 1 current, 2 end; refuses a position below 0.
  uint16_t (*Seek)(int fd, int64_t offset, int origin, uint64_t& position);
  uint16_t (*FileSize)(int fd, uint64_t& size);
  uint16_t (*TruncateAt)(int fd, uint64_t length);
  uint16_t (*Sync)(int fd);
  uint16_t (*MakeReadOnly)(int fd);
  bool (*DescriptorReadOnly)(int fd);

  uint16_t (*Delete)(const std::string& path);
  // The path's last component is a symbolic link.
  bool (*IsSymbolicLink)(const std::string& path);
  // replace false: the target must not exist. replace true: one atomic step.
  uint16_t (*Rename)(const std::string& from, const std::string& to, bool replace);

  // Sharing locks on single bytes at reserved offsets, held per open file
  // description, so that they hold between processes and between two opens
  // of one process alike. The gate is held while an open tests and takes
  // its bytes, so that two opens cannot pass each other's test; false when
  // it could not be had within about a second.
  bool (*TakeGate)(int fd);
  void (*DropGate)(int fd);
  bool (*ByteHeldByOthers)(int fd, uint64_t offset);
  bool (*HoldByte)(int fd, uint64_t offset);

  // The trust rule for links at a shared file's name, the one the kernel
  // keeps in sticky folders: a symbolic link at the path's last component
  // is followed only when its owner is this process's user or the owner of
  // the folder that holds it, and so is each link it leads to, in its own
  // folder (at most 8). target is the first path on the way that is no
  // link (it may not exist); the path itself when it is no link. Any other
  // link: 5, with why naming it and its owner.
  uint16_t (*FollowTrustedLink)(const std::string& path, std::string& target, std::string& why);
  // Open an existing regular file, read only or read and write, never
  // through a symbolic link at its last component.
  uint16_t (*OpenFileNoLink)(const std::string& path, bool write, int& fd);
  // The file at from (never through a link) takes the permission bits and
  // the group of the regular file at to, and its owner where this process
  // may set them; nothing when to is no regular file. False when the mode
  // or the group could not be given.
  bool (*CarryModeOver)(const std::string& from, const std::string& to);
};

extern HostFileCalls HostFiles;
