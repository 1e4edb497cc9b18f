// CP437 <-> UTF-8 for the utf8 line flag.
#include "platform/lines/codings/line_utf8.h"

#include "platform/console/cp437.h"

void AppendCp437AsUtf8(const uint8_t* bytes, size_t length, std::string& out) {
  for (size_t i = 0; i < length; ++i) {
    uint8_t b = bytes[i];
    if (b < 0x80)
      out.push_back(static_cast<char>(b));
    else
      out.append(Cp437Glyph(b));
  }
}

namespace {

void PutCodePoint(uint32_t codePoint, int length, std::string& out) {
  uint8_t b = '?';
  bool valid = Utf8CodePointValid(codePoint, length);
  if (valid && !Cp437FromCodePoint(codePoint, b)) b = '?';
  out.push_back(static_cast<char>(valid ? b : '?'));
}

}  // namespace

void Utf8Decoder::Decode(const uint8_t* bytes, size_t length, std::string& out) {
  for (size_t i = 0; i < length; ++i) {
    uint8_t b = bytes[i];
    if (Needed > 0) {
      if ((b & 0xC0) == 0x80) {
        CodePoint = (CodePoint << 6) | (b & 0x3F);
        if (--Needed == 0) PutCodePoint(CodePoint, Length, out);
        continue;
      }
      // Cut short: the broken sequence is one "?", this byte starts afresh.
      out.push_back('?');
      Needed = 0;
    }
    if (b < 0x80) {
      out.push_back(static_cast<char>(b));
    } else if ((b & 0xE0) == 0xC0) {
      CodePoint = b & 0x1F, Needed = 1, Length = 2;
    } else if ((b & 0xF0) == 0xE0) {
      CodePoint = b & 0x0F, Needed = 2, Length = 3;
    } else if ((b & 0xF8) == 0xF0) {
      CodePoint = b & 0x07, Needed = 3, Length = 4;
    } else {
      out.push_back('?');
    }
  }
}
