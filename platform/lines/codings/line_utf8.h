#pragma once
// The utf8 flag's conversion at the line's edge: the door's CP437 bytes go
// to the caller as UTF-8, the caller's UTF-8 comes back as CP437.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/lines/codings/line_coding.h"

// Control bytes (below 20h, and 7Fh) stay as they are: they steer the
// caller's terminal (CR, LF, BS, BEL, ESC of a colour sequence); every
// other byte becomes its glyph.
void AppendCp437AsUtf8(const uint8_t* bytes, size_t length, std::string& out);

// UTF-8 from the caller, split anywhere. A malformed sequence or a
// character CP437 has no form for becomes one "?".
struct Utf8Decoder {
  void Decode(const uint8_t* bytes, size_t length, std::string& out);

 private:
  uint32_t CodePoint = 0;
  int Needed = 0;  // continuation bytes still to come
  int Length = 0;  // the sequence's whole length
};

// The conversion as a stage of the line; it never replies.
struct Utf8Coding : LineCoding {
  void Encode(const uint8_t* bytes, size_t length, std::string& toCaller) override {
    AppendCp437AsUtf8(bytes, length, toCaller);
  }
  bool PassesAsIs(uint8_t byte) const override { return byte < 0x80; }
  void Decode(const uint8_t* bytes, size_t length, std::string& data, std::string&) override {
    FromCaller.Decode(bytes, length, data);
  }

 private:
  Utf8Decoder FromCaller;
};
