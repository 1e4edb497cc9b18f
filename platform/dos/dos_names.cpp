// Name mapping: a DOS name becomes a host path inside its drive's directory.
#include "platform/dos/dos_names.h"

#include <cstring>
#include <vector>

#include "platform/dos/files.h"

namespace {

std::string DriveDirectory[26];

int ToUpperAscii(int ch) {
  return (ch >= 'a' && ch <= 'z') ? ch - 'a' + 'A' : ch;
}

bool IsSeparator(char ch) {
  return ch == '\\' || ch == '/';
}

std::string Join(const std::string& directory, const std::string& name) {
  if (directory.empty() || directory.back() == '/') return directory + name;
  return directory + "/" + name;
}

// The components of path below root, when path lies inside root.
bool SplitBelow(const std::string& root, const std::string& path, std::vector<std::string>& parts) {
  parts.clear();
  if (path.compare(0, root.size(), root) != 0) return false;
  size_t at = root.size();
  if (at < path.size() && path[at] != '/' && root != "/") return false;
  while (at < path.size()) {
    while (at < path.size() && path[at] == '/') ++at;
    size_t end = path.find('/', at);
    if (end == std::string::npos) end = path.size();
    if (end > at) parts.push_back(path.substr(at, end - at));
    at = end;
  }
  return true;
}

// The drive whose directory holds the host's current directory (the
// deepest one), else -1.
int CurrentDrive(const std::string& cwd) {
  int best = -1;
  size_t bestLength = 0;
  std::vector<std::string> parts;
  for (int d = 0; d < 26; ++d) {
    const std::string& root = DriveDirectory[d];
    if (root.empty() || root.size() < bestLength) continue;
    if (SplitBelow(root, cwd, parts)) {
      best = d;
      bestLength = root.size();
    }
  }
  return best;
}

// The entry of directory that name stands for: the exact name first, else
// the first one that matches without case.
bool MatchEntry(const std::string& directory, const std::string& name, HostEntry& entry) {
  if (HostFiles.StatPath(Join(directory, name), entry)) {
    entry.Name = name;
    return true;
  }
  std::vector<HostEntry> entries;
  if (!HostFiles.ListDirectory(directory, entries)) return false;
  for (const HostEntry& e : entries) {
    if (SameNameIgnoringCase(e.Name, name)) {
      entry = e;
      return true;
    }
  }
  return false;
}

bool ValidComponent(const std::string& component, bool pattern) {
  for (unsigned char ch : component) {
    if (ch < 0x20 || ch == ':' || ch == '<' || ch == '>' || ch == '|' || ch == '"') return false;
    if (!pattern && (ch == '*' || ch == '?')) return false;
  }
  return true;
}

}  // namespace

bool SameNameIgnoringCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (ToUpperAscii(static_cast<unsigned char>(a[i])) !=
        ToUpperAscii(static_cast<unsigned char>(b[i]))) {
      return false;
    }
  }
  return true;
}

void MapDrive(char letter, const std::string& hostDirectory) {
  int d = ToUpperAscii(static_cast<unsigned char>(letter)) - 'A';
  if (d < 0 || d >= 26) return;
  std::string directory = hostDirectory;
  if (!directory.empty() && directory[0] != '/') {
    directory = Join(HostFiles.CurrentDirectory(), directory);
  }
  while (directory.size() > 1 && directory.back() == '/') directory.pop_back();
  DriveDirectory[d] = directory;
}

uint16_t ResolveDosName(const char* name, bool patternLast, ResolvedName& resolved) {
  resolved = ResolvedName();
  if (!name) return DosPathNotFound;
  size_t length = strnlen(name, MaxDosNameLength + 1);
  if (length > MaxDosNameLength) return DosPathNotFound;
  if (length == 0) return DosFileNotFound;
  std::string rest(name, length);

  int drive = -1;
  if (length >= 2 && rest[1] == ':') {
    drive = ToUpperAscii(static_cast<unsigned char>(rest[0])) - 'A';
    if (drive < 0 || drive >= 26 || DriveDirectory[drive].empty()) return DosPathNotFound;
    rest.erase(0, 2);
  }
  bool fromRoot = !rest.empty() && IsSeparator(rest[0]);

  // The walk starts in the current directory (or the drive's root) and may
  // climb with ".." no higher than the floor.
  std::string cwd = HostFiles.CurrentDirectory();
  int current = CurrentDrive(cwd);
  std::string floor;
  std::vector<std::string> parts;
  if (drive < 0) drive = fromRoot ? current : -2;
  if (drive == -1) return DosPathNotFound;
  if (drive == -2) {
    if (current >= 0) {
      floor = DriveDirectory[current];
      SplitBelow(floor, cwd, parts);
    } else {
      floor = cwd;
    }
  } else {
    floor = DriveDirectory[drive];
    if (!fromRoot && drive == current) SplitBelow(floor, cwd, parts);
  }

  std::vector<std::string> components;
  size_t at = 0;
  while (at <= rest.size()) {
    size_t end = at;
    while (end < rest.size() && !IsSeparator(rest[end])) ++end;
    components.push_back(rest.substr(at, end - at));
    at = end + 1;
  }
  // The last component is the file's name; an empty one (a name ending in
  // a separator) names no file.
  std::string last = components.back();
  components.pop_back();
  if (last == "." || last == "..") return DosPathNotFound;
  if (last.empty()) return DosPathNotFound;

  std::string directory = floor;
  for (const std::string& parent : parts) directory = Join(directory, parent);
  for (const std::string& component : components) {
    if (component.empty() || component == ".") continue;
    if (component == "..") {
      if (parts.empty()) return DosPathNotFound;
      parts.pop_back();
      directory = floor;
      for (const std::string& parent : parts) directory = Join(directory, parent);
      continue;
    }
    if (!ValidComponent(component, false)) return DosPathNotFound;
    HostEntry entry;
    if (!MatchEntry(directory, component, entry) || !entry.IsDirectory) return DosPathNotFound;
    parts.push_back(entry.Name);
    directory = Join(directory, entry.Name);
  }
  if (!ValidComponent(last, patternLast)) return DosPathNotFound;
  HostEntry dirEntry;
  if (!HostFiles.StatPath(directory, dirEntry) || !dirEntry.IsDirectory) return DosPathNotFound;

  resolved.Directory = directory;
  resolved.Last = last;
  if (!patternLast && MatchEntry(directory, last, resolved.Entry)) {
    resolved.Exists = true;
    resolved.Last = resolved.Entry.Name;
  }
  resolved.HostPath = Join(directory, resolved.Last);
  return DosOk;
}
