#pragma once
// Host files that stand in for names of the current directory, so that one
// installed file can serve every node's folder: a name may be a given host
// file whatever the folder holds, or be looked for in another directory
// when the folder has none. Names compare without case, as DOS names do.
#include <string>

#include "platform/dos/host_file_calls.h"

// name in the current directory is hostPath, whatever the directory holds.
void StandInFile(const std::string& name, const std::string& hostPath);
// name in the current directory, when the directory has no such entry, is
// the entry of that name (matched without case) in hostDirectory.
void FallBackFile(const std::string& name, const std::string& hostDirectory);
// Machine settings: no stand-ins (for tests).
void ClearStandInFiles();

// The host path and entry that stand in for last in directory, when one
// does: existsHere says whether directory holds last itself.
bool StandInFor(const std::string& directory, const std::string& last, bool existsHere,
                std::string& hostPath, HostEntry& entry);
