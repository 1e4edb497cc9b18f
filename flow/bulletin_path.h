#pragma once
// The /P base of the top-ten files.
#include <cstddef>

// A /P base longer than this cannot name the list's files (the base and a
// four-character extension) in the 64 characters a text file's name holds.
constexpr size_t MaxBulletinBase = 60;
// The /P base's rules, once it is known, each said in one line on standard
// error and in the sysop's log: a parameter that reading /P cut names the
// base the door uses; a base that names no file or is too long leaves the
// game without a list (TopTenUsable false); one whose folder cannot be used
// is said, and the game goes on without a list.
void CheckBulletinPath();
