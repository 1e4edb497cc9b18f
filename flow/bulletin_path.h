#pragma once
// The /P base of the top-ten files.
#include <cstddef>

// A /P base longer than this cannot name the list's files (the base and a
// four-character extension) in the 64 characters a text file's name holds.
constexpr size_t MaxBulletinBase = 60;
// The /P base's rules, once it is known: a base that names no file, or is
// too long, ends the run with one line on standard error and exit code 1;
// one whose folder cannot be used is said there, and the game goes on
// without a list.
void CheckBulletinPath();
