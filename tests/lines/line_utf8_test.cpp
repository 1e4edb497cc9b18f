// The utf8 flag's conversions: CP437 glyphs out, UTF-8 in, split anywhere.
#include "platform/lines/codings/line_utf8.h"

#include <gtest/gtest.h>

namespace {

std::string FromCaller(const std::string& utf8, size_t split) {
  Utf8Decoder decoder;
  std::string out;
  const uint8_t* bytes = reinterpret_cast<const uint8_t*>(utf8.data());
  decoder.Decode(bytes, split, out);
  decoder.Decode(bytes + split, utf8.size() - split, out);
  return out;
}

TEST(LineUtf8, CallerTextBecomesCp437AtEverySplit) {
  const struct {
    const char* Name;
    std::string Utf8;
    std::string Cp437;
  } cases[] = {
      {"ASCII and controls", "ab\r\n\x1B[0m", "ab\r\n\x1B[0m"},
      {"accents", "é ü ñ", "\x82 \x81 \xA4"},
      {"box drawing and blocks", "╔═╗░█", "\xC9\xCD\xBB\xB0\xDB"},
      {"no CP437 form", "€", "?"},
      {"four-byte character", "😀x", "?x"},
      {"stray continuation",
       "\x80"
       "a",
       "?a"},
      {"cut short",
       "\xC3"
       "a",
       "?a"},
      {"overlong form", "\xC0\xAF", "?"},
      {"surrogate", "\xED\xA0\x80", "?"},
      {"bad lead byte",
       "\xFF"
       "b",
       "?b"},
  };
  for (const auto& c : cases) {
    for (size_t split = 0; split <= c.Utf8.size(); ++split) {
      SCOPED_TRACE(std::string(c.Name) + " split at " + std::to_string(split));
      EXPECT_EQ(FromCaller(c.Utf8, split), c.Cp437);
    }
  }
}

TEST(LineUtf8, DoorBytesGoOutAsGlyphsButControlsStay) {
  std::string door = "\xC9\xCD\xBB\r\n\x1B[1;33m\x07\x08\x82\xE1\xFE";
  std::string out;
  AppendCp437AsUtf8(reinterpret_cast<const uint8_t*>(door.data()), door.size(), out);
  EXPECT_EQ(out, "╔═╗\r\n\x1B[1;33m\x07\x08éß■");
}

}  // namespace
