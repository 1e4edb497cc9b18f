#pragma once
// DOS directory search (services 4Eh/4Fh) with an attribute mask.
#include <cstdint>
#include <string>

enum : uint8_t {
  AttrReadOnly = 0x01,
  AttrHidden = 0x02,
  AttrSystem = 0x04,
  AttrVolumeLabel = 0x08,
  AttrDirectory = 0x10,
  AttrArchive = 0x20,
  AttrAnyFile = 0x3F,
};

struct DosSearch {
  std::string Name;  // the entry found, as it is on the disk
  uint8_t Attribute = 0;
  uint32_t Size = 0;
  // Internal state of the search.
  std::string Pattern, Directory;
  uint8_t Mask = 0;
  size_t Next = 0;
};

// Pattern: a DOS name whose last component may hold * and ?; matching is
// case-insensitive. Returns 0 or a DOS error (2 or 18 when nothing matches).
uint16_t DosFindFirst(const char* pattern, uint8_t attributeMask, DosSearch& search);
uint16_t DosFindNext(DosSearch& search);
