#pragma once
// The 80 x 25 text screen: a cell buffer of (character, attribute), the
// cursor, a window, the text attribute (foreground 0-15, background 0-7,
// blink 128) and the attribute found at start. Positions count from 1.
#include <cstddef>
#include <cstdint>
#include <string>

constexpr int ScreenColumns = 80;
constexpr int ScreenRows = 25;

struct ScreenCell {
  uint8_t Char = ' ';
  uint8_t Attr = 0x07;
};

struct ScreenState {
  ScreenCell Cells[ScreenRows][ScreenColumns];
  int CursorX = 1, CursorY = 1;  // absolute, 1-based
  int WindowLeft = 1, WindowTop = 1, WindowRight = 80, WindowBottom = 25;
  uint8_t TextAttr = 0x07;
  uint8_t StartAttr = 0x07;  // the attribute in force when the program started
  uint8_t AnsiAttr = 0x07;   // the DOS ANSI driver's own attribute
  uint64_t Version = 0;      // bumped on every change, so the terminal repaints only then
};

extern ScreenState Screen;

// Direct console operations; they act inside the window.
void Window(int left, int top, int right, int bottom);  // cursor to its top left
void ClrScr();              // clear the window with TextAttr, cursor home
void GotoXY(int x, int y);  // relative to the window; outside it: not applied
int WhereX();               // relative to the window
int WhereY();
void TextColor(uint8_t colour);       // 0-15, +128 blink
void TextBackground(uint8_t colour);  // 0-7
void HighVideo();
void LowVideo();
// Write at the cursor inside the window with TextAttr (CR, LF, BS, BEL
// handled; the window scrolls at its bottom).
void ConsoleWrite(const char* text, size_t length);
void ConsoleWrite(const std::string& text);
void ConsoleWriteLine(const std::string& text);  // text, then CR LF

// Every byte written to the screen (console writes and DOS output, escape
// sequences included) is also handed to the tap, if one is set: the local
// keyboard script's "expect" reads the screen's output through it.
using ScreenTap = void (*)(uint8_t ch);
void SetScreenTap(ScreenTap tap);

// Power-on state (for tests): blank screen, grey on black, whole window.
void ResetScreen();
// BEL rings the host terminal's bell; counted for tests.
extern int BellCount;

// Operations on the cell buffer shared by the console's direct writes and
// the DOS character output: both drive the one cursor of the one screen.
// Hands a written byte to the tap, if one is set.
void TapScreenByte(uint8_t ch);
// Moves the rectangle's rows up by one and blanks its bottom row in attr.
void ScrollRegionUp(int left, int top, int right, int bottom, uint8_t attr);
// Blanks the cells from (x1, y) to (x2, y) in attr; positions absolute.
void BlankCells(int x1, int x2, int y, uint8_t attr);
void RingBell();
