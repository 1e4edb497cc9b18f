// Name mapping: a DOS name becomes a host path inside its drive's directory.
#include "platform/dos/dos_names.h"

#include <cstring>
#include <vector>

#include "platform/dos/files.h"
#include "platform/dos/stand_in_files.h"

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
  for (const char c : component) {
    const auto ch = static_cast<unsigned char>(c);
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

uint16_t ResolveDosName(const char* name, bool patternLast, ResolvedName& resolved,
                        NameFault* fault) {
  resolved = ResolvedName();
  NameFault ignored;
  NameFault& why = fault ? *fault : ignored;
  why = NameFault();
  if (!name) return DosPathNotFound;
  size_t length = strnlen(name, MaxDosNameLength + 1);
  if (length > MaxDosNameLength) {
    why.Why = "the name is longer than " + std::to_string(MaxDosNameLength) + " characters";
    return DosPathNotFound;
  }
  if (length == 0) return DosFileNotFound;
  std::string rest(name, length);

  int drive = -1;
  if (length >= 2 && rest[1] == ':') {
    drive = ToUpperAscii(static_cast<unsigned char>(rest[0])) - 'A';
    if (drive < 0 || drive >= 26 || DriveDirectory[drive].empty()) {
      why.Why =
          "drive " + rest.substr(0, 2) + " is not mapped (--drive=" + rest.substr(0, 2) + "PATH)";
      return DosPathNotFound;
    }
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
  if (drive == -1) {
    why.Why = "it starts at the root of the current drive, and the node folder " + cwd +
              " lies in no mapped drive";
    return DosPathNotFound;
  }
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

  std::string directory = floor;
  for (const std::string& parent : parts) directory = Join(directory, parent);
  // On a failure the host path is the rest of the name laid on the folder
  // reached, as the host would take it.
  auto fail = [&](size_t from, const std::string& reason) {
    std::string path = directory;
    for (size_t i = from; i < components.size(); ++i) {
      const std::string& c = components[i];
      if (c.empty() || c == ".") continue;
      if (c == "..") {
        size_t slash = path.find_last_of('/');
        path = slash == 0 || slash == std::string::npos ? "/" : path.substr(0, slash);
      } else {
        path = Join(path, c);
      }
    }
    why.HostPath = Join(path, last);
    why.Why = reason;
    return DosPathNotFound;
  };
  if (last.empty() || last == "." || last == "..") return fail(0, "it names no file");

  for (size_t i = 0; i < components.size(); ++i) {
    const std::string& component = components[i];
    if (component.empty() || component == ".") continue;
    if (component == "..") {
      if (parts.empty()) return fail(i, "it climbs out of " + floor);
      parts.pop_back();
      directory = floor;
      for (const std::string& parent : parts) directory = Join(directory, parent);
      continue;
    }
    if (!ValidComponent(component, false)) {
      return fail(i, "a folder's name has a character DOS names cannot hold");
    }
    HostEntry entry;
    if (!MatchEntry(directory, component, entry) || !entry.IsDirectory) {
      return fail(i, "there is no folder " + Join(directory, component));
    }
    parts.push_back(entry.Name);
    directory = Join(directory, entry.Name);
  }
  if (!ValidComponent(last, patternLast)) {
    return fail(components.size(), "the name has a character DOS names cannot hold");
  }
  HostEntry dirEntry;
  if (!HostFiles.StatPath(directory, dirEntry) || !dirEntry.IsDirectory) {
    return fail(components.size(), "there is no folder " + directory);
  }

  resolved.Directory = directory;
  resolved.Last = last;
  if (!patternLast && MatchEntry(directory, last, resolved.Entry)) {
    resolved.Exists = true;
    resolved.Last = resolved.Entry.Name;
  }
  resolved.HostPath = Join(directory, resolved.Last);
  std::string standIn;
  HostEntry standInEntry;
  if (!patternLast && StandInFor(directory, last, resolved.Exists, standIn, standInEntry)) {
    size_t slash = standIn.find_last_of('/');
    resolved.Directory = slash == std::string::npos ? "." : standIn.substr(0, slash);
    resolved.Last = standInEntry.Name;
    resolved.HostPath = standIn;
    resolved.Entry = standInEntry;
    resolved.Exists = standInEntry.IsRegular || standInEntry.IsDirectory;
  }
  return DosOk;
}
