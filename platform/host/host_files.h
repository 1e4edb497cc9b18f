#pragma once
// The host's file system for the DOS layer: POSIX calls on host paths and
// descriptors, results as DOS error codes (platform/dos/files.h). The DOS
// layer keeps its names, handles and sharing rules; this is only the Linux
// side of them.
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

// What a host path is; false when nothing is there.
bool HostStatPath(const std::string& path, HostEntry& entry);
// A directory's entries sorted by name, "." and ".." left out; false when
// it cannot be read.
bool HostListDirectory(const std::string& path, std::vector<HostEntry>& entries);
std::string HostCurrentDirectory();

// Open a regular file: read only, or read and write (a write-only DOS open
// keeps a readable descriptor so that it can hold its sharing locks).
// create makes a missing file; nothing is ever cut here.
uint16_t HostOpenFile(const std::string& path, bool write, bool create, int& fd);
void HostCloseFile(int fd);
uint16_t HostRead(int fd, void* buffer, uint32_t count, uint32_t& done);
// A short count with result 0: the disk is full or a size limit was met.
uint16_t HostWrite(int fd, const void* buffer, uint32_t count, uint32_t& done);
// origin 0 start, 1 current, 2 end; refuses a position below 0.
uint16_t HostSeek(int fd, int64_t offset, int origin, uint64_t& position);
uint16_t HostFileSize(int fd, uint64_t& size);
uint16_t HostTruncateAt(int fd, uint64_t length);
uint16_t HostSync(int fd);
uint16_t HostMakeReadOnly(int fd);
bool HostDescriptorReadOnly(int fd);

uint16_t HostDelete(const std::string& path);
// replace false: the target must not exist. replace true: one atomic step.
uint16_t HostRename(const std::string& from, const std::string& to, bool replace);

// Sharing locks on single bytes at reserved offsets, held per open file
// description, so that they hold between processes and between two opens
// of one process alike. The gate is held while an open tests and takes its
// bytes, so that two opens cannot pass each other's test; false when it
// could not be had within about a second.
bool HostTakeGate(int fd);
void HostDropGate(int fd);
bool HostByteHeldByOthers(int fd, uint64_t offset);
bool HostHoldByte(int fd, uint64_t offset);
