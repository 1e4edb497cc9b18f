// The tables behind the fallback glyphs, by byte.
#include "platform/console/cp437_fallback.h"

#include <string_view>

namespace {

// Bytes B0h to DFh: shades, single and double lines, blocks.
constexpr std::string_view LineDrawing =
    "aaaxuuukkuxkjjjk"   // B0
    "mvwtqnttmlvwtqnv"   // C0
    "vwwmmllnnjl00000";  // D0
constexpr uint8_t FirstLineByte = 0xB0;
static_assert(LineDrawing.size() == 0x30);

constexpr std::string_view ControlAscii =
    " oo*****#o#oodd*"   // 00: faces, suits, bullets, circles, notes, sun
    "><|!PS-|^v><L-^v";  // 10: arrows, pilcrow, section, bar, angle
static_assert(ControlAscii.size() == 0x20);

constexpr std::string_view HighAscii =
    "CueaaaaceeeiiiAA"   // 80
    "EaAooouuyOUcLYPf"   // 90
    "aiounNao?--//!<>"   // A0
    "###|++++++|+++++"   // B0
    "++++-++++++++=++"   // C0
    "+++++++++++#####"   // D0
    "aBGpSsutFOOd8fen"   // E0
    "=+><()/~o..vn2# ";  // F0
static_assert(HighAscii.size() == 0x80);

}  // namespace

char Cp437LineDrawing(uint8_t b) {
  if (b < FirstLineByte || b >= FirstLineByte + LineDrawing.size()) return 0;
  return LineDrawing[b - FirstLineByte];
}

char Cp437NearestAscii(uint8_t b) {
  if (b < ControlAscii.size()) return ControlAscii[b];
  if (b < 0x7F) return static_cast<char>(b);
  if (b == 0x7F) return '^';  // the house
  return HighAscii[b - 0x80];
}
