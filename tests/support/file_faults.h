#pragma once
// Host file faults for tests: while a FileFaults lives, the DOS layer's
// host file calls go through it, and the Nth call of a kind on a named
// file fails (the size is a file's fstat): the system calls beneath it fail
// with an errno (platform/host/host_syscalls.h), and the host's own mapping
// of errno gives the DOS error. A name is a host path's last
// component, matched without case as DOS names are; a rename counts for
// its source and its target.
// Calls are counted per kind and name from the moment the faults are put
// in place; a descriptor is known by its name only when it was opened
// after that. One FileFaults at a time.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/dos/host_file_calls.h"

enum class FileCall { Open, Read, Write, Seek, Size, Sync, Close, Rename };

constexpr int EveryCall = 1 << 30;

struct FileFault {
  FileCall Call = FileCall::Read;
  std::string Name;
  int Nth = 1;    // the first call that fails, counting from 1
  int Times = 1;  // how many calls from there fail (EveryCall: all of them)
  // The DOS error the call gives; 0 gives the kind's usual one: 2 for an
  // open, 30 for a read, 1 for a seek, 6 for a size, 5 for a rename, 29
  // for the others.
  uint16_t Error = 0;
  // For a write: when 0 or more, the write puts that many bytes (at most
  // what it was given) and reports a short count with no error, as a full
  // disk or a file-size limit does.
  int32_t WriteKeeps = -1;
};

struct FileFaults {
  FileFaults();
  ~FileFaults();
  FileFaults(const FileFaults&) = delete;
  FileFaults& operator=(const FileFaults&) = delete;

  void Add(const FileFault& fault);
  // The calls of a kind seen so far on a name.
  int Calls(FileCall call, const std::string& name) const;

  HostFileCalls Saved;
};
