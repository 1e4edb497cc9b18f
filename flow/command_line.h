#pragma once
// The door's command line.
#include "base/short_text.h"

// Reading the command line into DoorState (LocalMode, BulletinBase).
void ReadCommandLine();
// Splitting a path: directory (through the last "\" or ":", at most 67),
// name (up to the first ".", at most 8), extension (at most 4).
struct PathParts {
  ShortText<67> Dir;
  ShortText<8> Name;
  ShortText<4> Ext;
};
PathParts SplitPath(const ShortText<79>& path);
