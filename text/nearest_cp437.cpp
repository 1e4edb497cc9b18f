// The nearest CP437 form of a UTF-8 text: what CP437 draws as itself, the
// rest by its nearest ASCII (text/nearest_ascii.h), asked for only when a
// text needs it, since most names and questions do not.
#include "text/nearest_cp437.h"

#include "platform/console/cp437.h"
#include "text/nearest_ascii.h"

namespace {

// Symbols the transliterators leave alone but that have a plain form.
struct Plain {
  uint32_t CodePoint;
  const char* Ascii;
};
constexpr Plain PlainForms[] = {
    {0x2022, "*"},    // bullet
    {0x2023, "*"},    // triangular bullet
    {0x20AC, "EUR"},  // euro sign
};

bool PrintingCp437(uint32_t cp, uint8_t& b) {
  return Cp437FromCodePoint(cp, b) && !IsControlByte(b);
}

// A run of characters CP437 lacks, written as ASCII into out.
void AppendNearestAscii(const std::string& run, int characters, Cp437Conversion& out) {
  std::string ascii = run;
  NearestAscii(run, ascii);
  // What is still not printing ASCII has no plain form.
  bool unknown = false;
  for (size_t pos = 0; pos < ascii.size();) {
    uint32_t cp = 0;
    if (!DecodeUtf8Char(ascii, pos, cp)) ++pos;
    if (cp >= 0x20 && cp < 0x7F) {
      out.Bytes += char(cp);
    } else {
      out.Bytes += '?';
      unknown = true;
    }
  }
  (unknown ? out.Unknown : out.Changed) += characters;
}

}  // namespace

Cp437Conversion NearestCp437(const std::string& utf8) {
  Cp437Conversion out;
  std::string run;  // characters CP437 lacks, transliterated together
  int runCharacters = 0;
  auto flush = [&]() {
    if (runCharacters > 0) AppendNearestAscii(run, runCharacters, out);
    run.clear();
    runCharacters = 0;
  };
  for (size_t pos = 0; pos < utf8.size();) {
    uint32_t cp = 0;
    const size_t start = pos;
    if (!DecodeUtf8Char(utf8, pos, cp)) {
      flush();
      out.Bytes += '?';
      ++out.Malformed;
      ++pos;
      continue;
    }
    uint8_t b = 0;
    if (PrintingCp437(cp, b)) {
      flush();
      out.Bytes += char(b);
      continue;
    }
    if (cp < 0x20 || cp == 0x7F) {
      flush();
      out.Bytes += ' ';
      ++out.Changed;
      continue;
    }
    const Plain* plain = nullptr;
    for (const Plain& p : PlainForms) {
      if (p.CodePoint == cp) plain = &p;
    }
    if (plain) {
      flush();
      out.Bytes += plain->Ascii;
      ++out.Changed;
      continue;
    }
    run.append(utf8, start, pos - start);
    ++runCharacters;
  }
  flush();
  return out;
}
