#pragma once
// The nearest ASCII of a run of characters that code page 437 lacks (Latin
// letters without their accents, other scripts in Latin letters,
// typographic punctuation as plain), by ICU's transliterators. Two ways to
// it, one linked into each program: ICU in the process
// (nearest_ascii_icu.cpp), or, for the door, ICU in a helper program run
// only when a text needs it (nearest_ascii_apart.cpp), so that no node maps
// ICU. False, ascii untouched, when it cannot be had.
#include <string>

bool NearestAscii(const std::string& utf8, std::string& ascii);
