#pragma once
// The door's command line.
#include <string>

#include "base/short_text.h"

// Reading the command line into DoorState (LocalMode, BulletinBase).
void ReadCommandLine();
// The parameter after the last /P that gave the base, upper-cased and
// whole, before the cuts below; empty when none did.
extern std::string BulletinPathParameter;
// What the cuts of reading a /P parameter change in it, in words ("the
// parameter holds 79 characters, its name 8"); empty when they change
// nothing.
std::string BulletinPathCuts(const std::string& parameter);
// Splitting a path: directory (through the last "\" or ":", at most 67),
// name (up to the first ".", at most 8), extension (at most 4).
struct PathParts {
  ShortText<67> Dir;
  ShortText<8> Name;
  ShortText<4> Ext;
};
PathParts SplitPath(const ShortText<79>& path);
