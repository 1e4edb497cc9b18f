// Directory search: DOS wildcards in the last component, attributes from
// the host's entries.
#include "platform/dos/find.h"

#include <vector>

#include "platform/dos/dos_names.h"
#include "platform/dos/files.h"
#include "platform/dos/host_file_calls.h"
#include "platform/pc/checkpoint.h"

namespace {

constexpr uint16_t DosNoMoreFiles = 18;

int ToUpperAscii(int ch) {
  return (ch >= 'a' && ch <= 'z') ? ch - 'a' + 'A' : ch;
}

// * takes any run of characters, ? one character or none at the end of the
// part, as DOS pads a name with blanks.
bool MatchPart(const std::string& pattern, size_t p, const std::string& name, size_t n) {
  while (p < pattern.size()) {
    char c = pattern[p];
    if (c == '*') {
      for (size_t k = n; k <= name.size(); ++k) {
        if (MatchPart(pattern, p + 1, name, k)) return true;
      }
      return false;
    }
    if (c == '?') {
      if (n < name.size()) {
        if (MatchPart(pattern, p + 1, name, n + 1)) return true;
      }
      // A trailing ? also stands for nothing.
      size_t q = p;
      while (q < pattern.size() && pattern[q] == '?') ++q;
      return n == name.size() && (q == pattern.size() || MatchPart(pattern, q, name, n));
    }
    if (n >= name.size()) return false;
    if (ToUpperAscii(static_cast<unsigned char>(c)) !=
        ToUpperAscii(static_cast<unsigned char>(name[n]))) {
      return false;
    }
    ++p;
    ++n;
  }
  return n == name.size();
}

void SplitExtension(const std::string& name, std::string& base, std::string& extension) {
  size_t dot = name.find_last_of('.');
  if (dot == std::string::npos || dot == 0) {
    base = name;
    extension.clear();
  } else {
    base = name.substr(0, dot);
    extension = name.substr(dot + 1);
  }
}

// The name and the extension are matched each by itself, so "*.*" finds
// names without an extension too, and "*" only those.
bool MatchesPattern(const std::string& pattern, const std::string& name) {
  std::string patternBase, patternExt, nameBase, nameExt;
  SplitExtension(pattern, patternBase, patternExt);
  SplitExtension(name, nameBase, nameExt);
  return MatchPart(patternBase, 0, nameBase, 0) && MatchPart(patternExt, 0, nameExt, 0);
}

bool Wanted(const HostEntry& entry, uint8_t mask, uint8_t& attribute) {
  attribute = 0;
  if (entry.IsDirectory) {
    if (!(mask & AttrDirectory)) return false;
    attribute |= AttrDirectory;
  } else if (entry.IsRegular) {
    attribute |= AttrArchive;
  } else {
    return false;
  }
  if (!entry.Name.empty() && entry.Name[0] == '.') {
    if (!(mask & AttrHidden)) return false;
    attribute |= AttrHidden;
  }
  if (entry.ReadOnly) attribute |= AttrReadOnly;
  return true;
}

uint16_t SearchFrom(DosSearch& search, uint16_t nothingLeft) {
  std::vector<HostEntry> entries;
  if (!HostFiles.ListDirectory(search.Directory, entries)) return DosPathNotFound;
  while (search.Next < entries.size()) {
    const HostEntry& entry = entries[search.Next++];
    uint8_t attribute;
    if (!MatchesPattern(search.Pattern, entry.Name)) continue;
    if (!Wanted(entry, search.Mask, attribute)) continue;
    search.Name = entry.Name;
    search.Attribute = attribute;
    search.Size = entry.Size > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<uint32_t>(entry.Size);
    return DosOk;
  }
  return nothingLeft;
}

// A name without wildcards finds the file it opens, so that a name another
// host file stands in for (platform/dos/stand_in_files.h) is found too.
uint16_t FindStandIn(const char* pattern, DosSearch& search) {
  ResolvedName exact;
  uint16_t error = ResolveDosName(pattern, false, exact);
  if (error != DosOk || exact.Directory == search.Directory) {
    return SearchFrom(search, DosFileNotFound);
  }
  if (!exact.Exists) return DosFileNotFound;
  uint8_t attribute;
  if (!Wanted(exact.Entry, search.Mask, attribute)) return DosFileNotFound;
  search.Name = search.Pattern;
  search.Attribute = attribute;
  search.Size =
      exact.Entry.Size > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<uint32_t>(exact.Entry.Size);
  search.Directory.clear();  // nothing follows it
  return DosOk;
}

}  // namespace

uint16_t DosFindFirst(const char* pattern, uint8_t attributeMask, DosSearch& search) {
  CheckpointBeforeHostCall();
  search = DosSearch();
  ResolvedName resolved;
  if (uint16_t error = ResolveDosName(pattern, true, resolved)) return error;
  search.Directory = resolved.Directory;
  search.Pattern = resolved.Last;
  search.Mask = attributeMask;
  // A search for the volume label alone finds nothing: there is none.
  if (attributeMask == AttrVolumeLabel) return DosFileNotFound;
  if (search.Pattern.find_first_of("*?") == std::string::npos) return FindStandIn(pattern, search);
  return SearchFrom(search, DosFileNotFound);
}

uint16_t DosFindNext(DosSearch& search) {
  CheckpointBeforeHostCall();
  if (search.Directory.empty()) return DosNoMoreFiles;
  return SearchFrom(search, DosNoMoreFiles);
}
