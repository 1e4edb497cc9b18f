// Outside UTF-8 text as CP437: accents CP437 has, the nearest ASCII for the
// rest, never a control byte, and a count of what changed.
#include <gtest/gtest.h>

#include "platform/console/cp437.h"
#include "text/nearest_cp437.h"

namespace {

struct Case {
  const char* Name;
  std::string Utf8;
  std::string Cp437;
  int Changed, Unknown, Malformed;
};

TEST(NearestCp437, EachKindOfCharacter) {
  const Case cases[] = {
      {"plain ASCII", "Jo Smith", "Jo Smith", 0, 0, 0},
      {"accents CP437 has", "Jos\u00e9 M\u00fcller \u00c5", "Jos\x82 M\x81ller \x8f", 0, 0, 0},
      {"CP437 symbols", "\u00bd \u00df \u2554\u2550 \u00b0", "\xab \xe1 \xc9\xcd \xf8", 0, 0, 0},
      {"accents it lacks", "\u0141\u00f3d\u017a \u014csaka",
       "L\xa2"
       "dz Osaka",
       3, 0, 0},
      {"typographic punctuation", "\u201cQuoted\u201d \u2014 yes\u2026", "\"Quoted\" - yes...", 4,
       0, 0},
      {"another script", "\u041c\u043e\u0441\u043a\u0432\u0430", "Moskva", 6, 0, 0},
      {"glyphs of control bytes", "\u266a\u263a \u2022 \u2190", "?? * <-", 2, 2, 0},
      {"controls become blanks",
       "a\tb\x1b"
       "c\x7f",
       "a b c ", 3, 0, 0},
      {"euro and ligature", "5\u20ac \ufb01ne \u2122", "5EUR fine TM", 3, 0, 0},
      {"no ASCII form", "ok \U0001F642", "ok ?", 0, 1, 0},
      {"not UTF-8", "caf\xe9 \xc3", "caf? ?", 0, 0, 2},
      {"empty", "", "", 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const Cp437Conversion out = NearestCp437(c.Utf8);
    EXPECT_EQ(out.Bytes, c.Cp437);
    EXPECT_EQ(out.Changed, c.Changed);
    EXPECT_EQ(out.Unknown, c.Unknown);
    EXPECT_EQ(out.Malformed, c.Malformed);
    for (char b : out.Bytes) EXPECT_FALSE(IsControlByte(uint8_t(b))) << int(uint8_t(b));
  }
}

}  // namespace
