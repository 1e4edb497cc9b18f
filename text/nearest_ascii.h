#pragma once
// The nearest ASCII of runs of characters that code page 437 lacks (Latin
// letters without their accents, other scripts in Latin letters,
// typographic punctuation as plain), by ICU's transliterators. Two ways to
// it, one linked into each program: ICU in the process
// (nearest_ascii_icu.cpp), or, for the door, ICU in a helper program run
// only when a text needs it (nearest_ascii_apart.cpp), so that no node maps
// ICU. Each run is transliterated apart from the others, all in one ask.
// False, ascii untouched, when it cannot be had.
#include <string>
#include <vector>

bool NearestAscii(const std::vector<std::string>& runs, std::vector<std::string>& ascii);
