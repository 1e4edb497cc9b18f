// The glyphs for a terminal that is not UTF-8: every byte has a printing
// ASCII stand-in, and exactly the line and block characters have a line
// drawing one.
#include <gtest/gtest.h>

#include <string>

#include "platform/console/cp437_fallback.h"

namespace {

TEST(Cp437Fallback, EveryByteHasAPrintingAsciiStandIn) {
  for (int b = 0; b < 256; ++b) {
    char c = Cp437NearestAscii(static_cast<uint8_t>(b));
    EXPECT_TRUE(c >= 0x20 && c < 0x7F) << std::hex << b;
    if (b >= 0x20 && b < 0x7F) {
      EXPECT_EQ(c, b);
    }
  }
  const struct {
    uint8_t Byte;
    char Ascii;
  } samples[] = {{0x82, 'e'}, {0x99, 'O'}, {0xA5, 'N'}, {0xCD, '='},
                 {0xBA, '|'}, {0xC9, '+'}, {0xDB, '#'}, {0x00, ' '}};
  for (const auto& s : samples) EXPECT_EQ(Cp437NearestAscii(s.Byte), s.Ascii) << int(s.Byte);
}

TEST(Cp437Fallback, LineDrawingForLinesAndBlocksOnly) {
  const std::string vt100 = "aqxlkmjtuvwn0";
  for (int b = 0; b < 256; ++b) {
    char d = Cp437LineDrawing(static_cast<uint8_t>(b));
    bool lineOrBlock = b >= 0xB0 && b <= 0xDF;
    EXPECT_EQ(d != 0, lineOrBlock) << std::hex << b;
    if (d) {
      EXPECT_NE(vt100.find(d), std::string::npos) << std::hex << b;
    }
  }
  // The frame of the door's banner: double lines drawn as single ones.
  EXPECT_EQ(std::string({Cp437LineDrawing(0xC9), Cp437LineDrawing(0xCD), Cp437LineDrawing(0xBB),
                         Cp437LineDrawing(0xBA), Cp437LineDrawing(0xC8), Cp437LineDrawing(0xBC)}),
            "lqkxmj");
}

}  // namespace
