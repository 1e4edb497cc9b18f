// Code page 437 as a PC screen draws it. The control range shows the
// glyphs of the PC's character ROM, since a door writes those bytes too.
#include "platform/console/cp437.h"

namespace {

constexpr uint32_t CodePoints[256] = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,  // 00
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,  // 08
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,  // 10
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,  // 18
    0x0020, 0x0021, 0x0022, 0x0023, 0x0024, 0x0025, 0x0026, 0x0027,  // 20
    0x0028, 0x0029, 0x002A, 0x002B, 0x002C, 0x002D, 0x002E, 0x002F,  // 28
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037,  // 30
    0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F,  // 38
    0x0040, 0x0041, 0x0042, 0x0043, 0x0044, 0x0045, 0x0046, 0x0047,  // 40
    0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x004D, 0x004E, 0x004F,  // 48
    0x0050, 0x0051, 0x0052, 0x0053, 0x0054, 0x0055, 0x0056, 0x0057,  // 50
    0x0058, 0x0059, 0x005A, 0x005B, 0x005C, 0x005D, 0x005E, 0x005F,  // 58
    0x0060, 0x0061, 0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067,  // 60
    0x0068, 0x0069, 0x006A, 0x006B, 0x006C, 0x006D, 0x006E, 0x006F,  // 68
    0x0070, 0x0071, 0x0072, 0x0073, 0x0074, 0x0075, 0x0076, 0x0077,  // 70
    0x0078, 0x0079, 0x007A, 0x007B, 0x007C, 0x007D, 0x007E, 0x2302,  // 78
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  // 80
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,  // 88
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  // 90
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,  // 98
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  // A0
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,  // A8
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  // B0
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,  // B8
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  // C0
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,  // C8
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  // D0
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,  // D8
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,  // E0
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,  // E8
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,  // F0
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,  // F8
};

// Characters people type for a glyph that CP437 draws with a look-alike.
struct Alias {
  uint32_t CodePoint;
  uint8_t Byte;
};
constexpr Alias Aliases[] = {
    {0x03B2, 0xE1},  // beta: the sharp s doubles as it
    {0x03BC, 0xE6},  // mu: the micro sign
    {0x2126, 0xEA},  // ohm sign: omega
    {0x2211, 0xE4},  // n-ary sum: sigma
    {0x2205, 0xED},  // empty set: phi
    {0x2208, 0xEE},  // element of: epsilon
};

size_t EncodeUtf8(uint32_t cp, char* out) {
  if (cp < 0x80) {
    out[0] = static_cast<char>(cp);
    return 1;
  }
  if (cp < 0x800) {
    out[0] = static_cast<char>(0xC0 | (cp >> 6));
    out[1] = static_cast<char>(0x80 | (cp & 0x3F));
    return 2;
  }
  out[0] = static_cast<char>(0xE0 | (cp >> 12));
  out[1] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
  out[2] = static_cast<char>(0x80 | (cp & 0x3F));
  return 3;
}

struct GlyphTable {
  char Text[256][4] = {};
  GlyphTable() {
    for (int b = 0; b < 256; ++b) Text[b][EncodeUtf8(CodePoints[b], Text[b])] = '\0';
  }
};

const GlyphTable& Glyphs() {
  static const GlyphTable table;
  return table;
}

}  // namespace

bool DecodeUtf8Char(const std::string& text, size_t& pos, uint32_t& cp) {
  uint8_t lead = static_cast<uint8_t>(text[pos]);
  int extra;
  if (lead < 0x80) {
    cp = lead;
    ++pos;
    return true;
  } else if (lead >= 0xC2 && lead <= 0xDF) {
    extra = 1, cp = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    extra = 2, cp = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    extra = 3, cp = lead & 0x07;
  } else {
    return false;
  }
  if (text.size() - pos <= static_cast<size_t>(extra)) return false;
  for (int i = 1; i <= extra; ++i) {
    uint8_t next = static_cast<uint8_t>(text[pos + static_cast<size_t>(i)]);
    if ((next & 0xC0) != 0x80) return false;
    cp = (cp << 6) | (next & 0x3F);
  }
  if (!Utf8CodePointValid(cp, extra + 1)) return false;
  pos += static_cast<size_t>(extra) + 1;
  return true;
}

bool Utf8CodePointValid(uint32_t codePoint, int length) {
  static const uint32_t Smallest[5] = {0, 0, 0x80, 0x800, 0x10000};
  if (length < 1 || length > 4) return false;
  return codePoint >= Smallest[length] && codePoint <= 0x10FFFF &&
         !(codePoint >= 0xD800 && codePoint <= 0xDFFF);
}

const char* Cp437Glyph(uint8_t b) {
  return Glyphs().Text[b];
}

uint32_t Cp437CodePoint(uint8_t b) {
  return CodePoints[b];
}

bool Cp437FromCodePoint(uint32_t codePoint, uint8_t& b) {
  if (codePoint < 0x80) {
    b = static_cast<uint8_t>(codePoint);
    return true;
  }
  for (int i = 0x01; i < 256; ++i) {
    if (CodePoints[i] == codePoint && (i < 0x20 || i >= 0x7F)) {
      b = static_cast<uint8_t>(i);
      return true;
    }
  }
  for (const Alias& alias : Aliases) {
    if (alias.CodePoint == codePoint) {
      b = alias.Byte;
      return true;
    }
  }
  return false;
}

std::string Cp437ToUtf8(const std::string& bytes) {
  std::string text;
  text.reserve(bytes.size());
  for (char c : bytes) text += Cp437Glyph(static_cast<uint8_t>(c));
  return text;
}

bool Utf8ToCp437(const std::string& utf8, std::string& bytes, size_t& badOffset) {
  bytes.clear();
  size_t pos = 0;
  while (pos < utf8.size()) {
    size_t start = pos;
    uint32_t cp;
    uint8_t b;
    if (!DecodeUtf8Char(utf8, pos, cp) || !Cp437FromCodePoint(cp, b)) {
      badOffset = start;
      return false;
    }
    bytes += static_cast<char>(b);
  }
  return true;
}
