#pragma once
// A file the host makes for the door in memory: an anonymous file that the
// DOS layer opens by the name the door gives it, in the current directory,
// whatever the folder holds (nothing is written there).
#include <string>

// name serves text for the rest of the run. false with the reason in error.
bool ServeFileFromMemory(const std::string& text, const char* name, std::string& error);
