#pragma once
// DOS names to host paths: drives, the current directory, separators and
// case-insensitive matching of each component. Shared by the file calls and
// the directory search.
#include <cstdint>
#include <string>

#include "platform/dos/host_file_calls.h"

// Longer DOS names are refused with "path not found"; DOS itself takes 64
// characters of path and a 12-character name.
constexpr size_t MaxDosNameLength = 255;

struct ResolvedName {
  std::string Directory;  // host directory that holds the last component
  std::string Last;       // the last component: the name on the disk when it exists, else as given
  std::string HostPath;   // Directory + "/" + Last
  bool Exists = false;
  HostEntry Entry;  // valid when Exists
};

// Why a name does not resolve, in words for the sysop, and the host path
// it stands for as far as it maps at all (empty for a drive that is not
// mapped).
struct NameFault {
  std::string HostPath;
  std::string Why;
};

// Resolves every component but the last against the disk; the last one is
// matched when it exists (patternLast: it is a search pattern and is kept
// as given). Returns 0, or 2 or 3 as DOS would; with 3 the fault, when
// asked for, says why.
uint16_t ResolveDosName(const char* name, bool patternLast, ResolvedName& resolved,
                        NameFault* fault = nullptr);

// Machine settings: drive letter to a host directory.
void MapDrive(char letter, const std::string& hostDirectory);

// ASCII letters compare without case; other bytes exactly.
bool SameNameIgnoringCase(const std::string& a, const std::string& b);
