#pragma once
// Code page 437: the glyph of every byte as UTF-8 (as a PC screen shows it,
// the control range included) and the way back for UTF-8 input.
#include <cstdint>
#include <string>

// The UTF-8 form of the glyph of byte b (NUL shows as a blank).
const char* Cp437Glyph(uint8_t b);
// The Unicode code point of byte b's glyph.
uint32_t Cp437CodePoint(uint8_t b);
// The byte whose glyph is the code point; false when CP437 has none.
// ASCII control characters (below 20h) and DEL map to themselves.
bool Cp437FromCodePoint(uint32_t codePoint, uint8_t& b);
// Whole texts; FromUtf8 fails (false, with the offset of the first bad
// character) on malformed UTF-8 or a character with no CP437 form.
std::string Cp437ToUtf8(const std::string& bytes);
bool Utf8ToCp437(const std::string& utf8, std::string& bytes, size_t& badOffset);
// Decodes the UTF-8 character at text[pos] and moves pos past it; false on
// a malformed one (overlong forms, surrogates and values beyond U+10FFFF
// included), with pos unchanged.
bool DecodeUtf8Char(const std::string& text, size_t& pos, uint32_t& cp);
// Whether a code point decoded from a UTF-8 sequence of length bytes (1 to
// 4) is a character: in its shortest form, at most U+10FFFF, no surrogate.
bool Utf8CodePointValid(uint32_t codePoint, int length);

// Bytes below 20h and 7Fh: the door sends them to the caller as they are,
// and a terminal acts on them (bell, line ends, ESC sequences, the modem's
// escape character) instead of showing a glyph.
inline bool IsControlByte(uint8_t b) {
  return b < 0x20 || b == 0x7F;
}

// Every control byte of text shown as '?': a line for the sysop (a message,
// the log) stays one line and drives no terminal, whatever it quotes.
inline std::string ControlBytesShown(std::string text) {
  for (char& c : text) {
    if (IsControlByte(static_cast<uint8_t>(c))) c = '?';
  }
  return text;
}
