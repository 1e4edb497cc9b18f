#pragma once
// UTF-8 text from outside (imported questions, a caller's name from a BBS)
// as code page 437 for the door: what CP437 draws stays itself, accents
// included; anything else becomes its nearest ASCII. The result never
// holds a control byte, so the door sends nothing a terminal would act on.
#include <cstdint>
#include <string>

#include "platform/console/cp437.h"

struct Cp437Conversion {
  std::string Bytes;  // the CP437 text
  int Changed = 0;    // characters written as their nearest ASCII (a control as a blank)
  int Unknown = 0;    // characters with no ASCII form either, written as "?"
  int Malformed = 0;  // bytes that are not UTF-8, written as "?"
};

Cp437Conversion NearestCp437(const std::string& utf8);

// A UTF-8 text without the byte order mark some editors put at its start.
inline std::string WithoutByteOrderMark(const std::string& text) {
  return text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? text.substr(3) : text;
}
