#pragma once
// Code page 437 on a terminal that cannot show its glyphs (a locale that is
// not UTF-8): the line and block characters as the terminal's own line
// drawing, every other byte as the nearest ASCII.
#include <cstdint>

// The VT100 line-drawing character (the terminal's "acsc" key: 'q' a
// horizontal line, 'l' an upper left corner, 'a' a shade, '0' a block)
// that stands for byte b, double lines as single ones; 0 when b is no line
// or block character.
char Cp437LineDrawing(uint8_t b);
// The printing ASCII character nearest to byte b's glyph ('e' for é, '+'
// for a corner, '#' for a block, ' ' for NUL).
char Cp437NearestAscii(uint8_t b);
