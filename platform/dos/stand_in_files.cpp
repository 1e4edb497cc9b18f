// The stand-in table: a handful of names, looked at when a name resolves in
// the current directory.
#include "platform/dos/stand_in_files.h"

#include <vector>

#include "platform/dos/dos_names.h"

namespace {

struct StandIn {
  std::string Name;
  std::string Host;  // the file itself, or the directory to fall back to
  bool FallBack = false;
};

std::vector<StandIn> StandIns;

void Put(const std::string& name, const std::string& host, bool fallBack) {
  for (StandIn& s : StandIns) {
    if (SameNameIgnoringCase(s.Name, name)) {
      s = StandIn{name, host, fallBack};
      return;
    }
  }
  StandIns.push_back(StandIn{name, host, fallBack});
}

// The entry of directory that name stands for, matched without case.
bool EntryIn(const std::string& directory, const std::string& name, std::string& hostPath,
             HostEntry& entry) {
  std::vector<HostEntry> entries;
  if (!HostFiles.ListDirectory(directory, entries)) return false;
  for (const HostEntry& e : entries) {
    if (!SameNameIgnoringCase(e.Name, name)) continue;
    entry = e;
    hostPath = directory + (directory.empty() || directory.back() == '/' ? "" : "/") + e.Name;
    return true;
  }
  return false;
}

}  // namespace

void StandInFile(const std::string& name, const std::string& hostPath) {
  Put(name, hostPath, false);
}

void FallBackFile(const std::string& name, const std::string& hostDirectory) {
  Put(name, hostDirectory, true);
}

void ClearStandInFiles() {
  StandIns.clear();
}

bool StandInFor(const std::string& directory, const std::string& last, bool existsHere,
                std::string& hostPath, HostEntry& entry) {
  if (StandIns.empty() || directory != HostFiles.CurrentDirectory()) return false;
  for (const StandIn& s : StandIns) {
    if (!SameNameIgnoringCase(s.Name, last)) continue;
    if (s.FallBack) return !existsHere && EntryIn(s.Host, last, hostPath, entry);
    hostPath = s.Host;
    if (!HostFiles.StatPath(hostPath, entry)) entry = HostEntry{};
    size_t slash = hostPath.find_last_of('/');
    entry.Name = slash == std::string::npos ? hostPath : hostPath.substr(slash + 1);
    return true;
  }
  return false;
}
