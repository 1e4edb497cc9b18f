// The nearest CP437 form of a UTF-8 text: what CP437 draws as itself, the
// rest by its nearest ASCII (text/nearest_ascii.h), asked for only when a
// text needs it, since most names and questions do not.
#include "text/nearest_cp437.h"

#include <vector>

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

// A run's nearest ASCII into out; what is still not printing ASCII has no
// plain form and is written as "?".
void AppendAscii(const std::string& ascii, int characters, Cp437Conversion& out) {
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

// The text as it is written: CP437 bytes, or a run of characters CP437
// lacks (in UTF-8, Characters > 0), transliterated together.
struct Piece {
  std::string Text;
  int Characters = 0;
};

}  // namespace

Cp437Conversion NearestCp437(const std::string& utf8) {
  Cp437Conversion out;
  std::vector<Piece> pieces(1);
  auto bytes = [&]() -> std::string& {
    if (pieces.back().Characters > 0) pieces.emplace_back();
    return pieces.back().Text;
  };
  for (size_t pos = 0; pos < utf8.size();) {
    uint32_t cp = 0;
    const size_t start = pos;
    if (!DecodeUtf8Char(utf8, pos, cp)) {
      bytes() += '?';
      ++out.Malformed;
      ++pos;
      continue;
    }
    uint8_t b = 0;
    if (PrintingCp437(cp, b)) {
      bytes() += char(b);
      continue;
    }
    if (cp < 0x20 || cp == 0x7F) {
      bytes() += ' ';
      ++out.Changed;
      continue;
    }
    const Plain* plain = nullptr;
    for (const Plain& p : PlainForms) {
      if (p.CodePoint == cp) plain = &p;
    }
    if (plain) {
      bytes() += plain->Ascii;
      ++out.Changed;
      continue;
    }
    if (pieces.back().Characters == 0) pieces.emplace_back();
    pieces.back().Text.append(utf8, start, pos - start);
    ++pieces.back().Characters;
  }
  // Every run's nearest ASCII at once; a run without one stays as it is,
  // and so becomes "?".
  std::vector<std::string> runs;
  for (const Piece& piece : pieces) {
    if (piece.Characters > 0) runs.push_back(piece.Text);
  }
  std::vector<std::string> ascii = runs;
  if (!runs.empty()) NearestAscii(runs, ascii);
  size_t next = 0;
  for (const Piece& piece : pieces) {
    if (piece.Characters == 0) {
      out.Bytes += piece.Text;
    } else {
      AppendAscii(ascii[next++], piece.Characters, out);
    }
  }
  return out;
}
