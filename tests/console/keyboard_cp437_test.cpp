#include <gtest/gtest.h>

#include <string>

#include "platform/console/cp437.h"
#include "platform/console/keyboard.h"
#include "platform/console/screen.h"
#include "platform/pc/checkpoint.h"

namespace {

TEST(Keyboard, ExtendedKeyReadsAsZeroThenScanCode) {
  ResetKeyboard();
  EXPECT_FALSE(KeyPressed());
  PushKey('a', 0x1E);
  PushKey(0, ScanShiftF1);
  PushKey(0x03, 0x2E);  // Ctrl+C is a key like any other
  EXPECT_TRUE(KeyPressed());
  EXPECT_EQ(ReadKey(), 'a');
  EXPECT_EQ(ReadKey(), 0);
  EXPECT_TRUE(KeyPressed());  // the scan code not yet read counts as waiting
  EXPECT_EQ(ReadKey(), ScanShiftF1);
  EXPECT_EQ(ReadKey(), 0x03);
  EXPECT_FALSE(KeyPressed());
}

TEST(Keyboard, FullQueueDropsTheKeyAndRings) {
  ResetKeyboard();
  ResetScreen();
  for (int i = 0; i < 64; ++i) PushKey(static_cast<uint8_t>('0' + i % 10), 0);
  EXPECT_EQ(BellCount, 0);
  PushKey('X', 0);
  EXPECT_EQ(BellCount, 1);
  for (int i = 0; i < 64; ++i) EXPECT_EQ(ReadKey(), '0' + i % 10);
  EXPECT_FALSE(KeyPressed());
  // The ring goes round: room again after reading.
  PushKey(0, ScanShiftF9);
  EXPECT_EQ(ReadKey(), 0);
  EXPECT_EQ(ReadKey(), ScanShiftF9);
}

TEST(Keyboard, ReadKeyWaitsAtCheckpointsForTheHost) {
  ResetKeyboard();
  static int pumps;
  pumps = 0;
  SetHostPump([](int) {
    if (++pumps == 3) PushKey('k', 0);
    return pumps == 3;
  });
  EXPECT_EQ(ReadKey(), 'k');
  EXPECT_GE(pumps, 3);
  SetHostPump(nullptr);
}

TEST(Keyboard, CtrlBreakSetting) {
  SetCtrlBreak(false);
  EXPECT_FALSE(CtrlBreakOn());
  SetCtrlBreak(true);
  EXPECT_TRUE(CtrlBreakOn());
}

TEST(Cp437, EveryByteRoundTripsThroughItsGlyph) {
  for (int b = 1; b < 256; ++b) {
    uint8_t back = 0;
    ASSERT_TRUE(Cp437FromCodePoint(Cp437CodePoint(static_cast<uint8_t>(b)), back)) << b;
    EXPECT_EQ(back, b);
    std::string bytes;
    size_t bad = 0;
    ASSERT_TRUE(Utf8ToCp437(Cp437Glyph(static_cast<uint8_t>(b)), bytes, bad)) << b;
    EXPECT_EQ(bytes, std::string(1, static_cast<char>(b)));
  }
  EXPECT_STREQ(Cp437Glyph(0), " ");
}

TEST(Cp437, KnownGlyphsAndTheWayBack) {
  struct Case {
    uint8_t byte;
    const char* glyph;
  } cases[] = {
      {0x01, "\u263a"}, {0x1b, "\u2190"}, {0x7f, "\u2302"}, {0x82, "\u00e9"},
      {0xb0, "\u2591"}, {0xc9, "\u2554"}, {0xdb, "\u2588"}, {0xe1, "\u00df"},
      {0xfa, "\u00b7"}, {0xfe, "\u25a0"}, {0xff, "\u00a0"}, {'A', "A"},
  };
  for (const Case& c : cases) EXPECT_STREQ(Cp437Glyph(c.byte), c.glyph) << int(c.byte);

  // ASCII controls and DEL map to themselves, so typed keys stay keys.
  for (uint32_t cp : {0x03u, 0x08u, 0x0Du, 0x1Bu, 0x7Fu}) {
    uint8_t b = 0;
    ASSERT_TRUE(Cp437FromCodePoint(cp, b));
    EXPECT_EQ(b, cp);
  }
  uint8_t b = 0;
  EXPECT_TRUE(Cp437FromCodePoint(0x03B2, b));  // beta typed: the sharp s
  EXPECT_EQ(b, 0xE1);
  EXPECT_FALSE(Cp437FromCodePoint(0x20AC, b));  // no euro sign
  EXPECT_EQ(Cp437ToUtf8("\xc9\xcd\xbb"), "\u2554\u2550\u2557");
}

TEST(Cp437, BadUtf8IsReportedWithItsOffset) {
  struct Case {
    const char* name;
    std::string text;
    size_t offset;
  } cases[] = {
      {"no CP437 form", "ab\u20ac", 2},     {"stray continuation", "a\x80", 1},
      {"truncated", "abc\xc3", 3},          {"overlong", "\xc0\xaf", 0},
      {"surrogate", "x\xed\xa0\x80", 1},    {"beyond Unicode", "\xf4\x90\x80\x80", 0},
      {"bad continuation", "\xe2\x95x", 0},
  };
  for (const Case& c : cases) {
    std::string bytes;
    size_t bad = 999;
    EXPECT_FALSE(Utf8ToCp437(c.text, bytes, bad)) << c.name;
    EXPECT_EQ(bad, c.offset) << c.name;
  }
  std::string bytes;
  size_t bad = 0;
  ASSERT_TRUE(Utf8ToCp437("caf\u00e9 \u2554\u2550", bytes, bad));
  EXPECT_EQ(bytes, "caf\x82 \xc9\xcd");
}

}  // namespace
