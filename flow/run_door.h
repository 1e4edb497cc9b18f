#pragma once
// The door's entry and its whole spine: start-up, the phases, the closing.
#include "flow/short_text.h"
#include "sharefile/shared_text_file.h"

void RunDoor();
void ShowBanner();
void DoorExitStep();

// The door's files, bound at start-up.
extern SharedTextFile DoorInfoFile;
extern SharedTextFile TopTenFile;
extern SharedTextFile LimitsFile;
// The question file: a DOS handle, records of 247 bytes; NoHandle when closed.
extern uint16_t QuestionFileHandle;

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

// A /P base longer than this cannot name the list's files (the base and a
// four-character extension) in the 64 characters a text file's name holds.
constexpr size_t MaxBulletinBase = 60;
// The /P base's rules, once it is known: a base that names no file, or is
// too long, ends the run with one line on standard error and exit code 1;
// one whose folder cannot be used is said there, and the game goes on
// without a list.
void CheckBulletinPath();
