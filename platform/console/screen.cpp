// The screen's cell buffer and the console's own operations: a window that
// confines writing, clearing and scrolling, and a cursor relative to it.
#include "platform/console/screen.h"

#include <algorithm>
#include <cstring>

#include "platform/console/dos_output.h"
#include "platform/pc/checkpoint.h"

ScreenState Screen;
int BellCount = 0;

namespace {

ScreenTap screenTap = nullptr;

int WindowWidth() {
  return Screen.WindowRight - Screen.WindowLeft + 1;
}
int WindowHeight() {
  return Screen.WindowBottom - Screen.WindowTop + 1;
}

// A line feed inside the window: the window scrolls when the cursor would
// leave its bottom, and the cursor keeps its row.
void WindowLineFeed() {
  if (Screen.CursorY + 1 > Screen.WindowBottom) {
    ScrollRegionUp(Screen.WindowLeft, Screen.WindowTop, Screen.WindowRight, Screen.WindowBottom,
                   Screen.TextAttr);
  } else {
    ++Screen.CursorY;
  }
}

void WindowPutChar(uint8_t ch) {
  switch (ch) {
    case 0x07:
      RingBell();
      return;
    case 0x08:
      if (Screen.CursorX > Screen.WindowLeft) --Screen.CursorX;
      return;
    case 0x0A:
      WindowLineFeed();
      return;
    case 0x0D:
      Screen.CursorX = Screen.WindowLeft;
      return;
    default:
      break;
  }
  if (Screen.CursorX >= 1 && Screen.CursorX <= ScreenColumns && Screen.CursorY >= 1 &&
      Screen.CursorY <= ScreenRows) {
    Screen.Cells[Screen.CursorY - 1][Screen.CursorX - 1] = {ch, Screen.TextAttr};
  }
  if (++Screen.CursorX > Screen.WindowRight) {
    Screen.CursorX = Screen.WindowLeft;
    WindowLineFeed();
  }
}

}  // namespace

void TapScreenByte(uint8_t ch) {
  if (screenTap != nullptr) screenTap(ch);
}

void ScrollRegionUp(int left, int top, int right, int bottom, uint8_t attr) {
  // The door's every line feed at the window's foot scrolls it. Rows as wide
  // as the screen lie one after another, so they move up in one block.
  if (left == 1 && right == ScreenColumns) {
    std::memmove(Screen.Cells[top - 1], Screen.Cells[top],
                 static_cast<size_t>(bottom - top) * sizeof Screen.Cells[0]);
  } else {
    for (int y = top; y < bottom; ++y) {
      std::copy_n(&Screen.Cells[y][left - 1], right - left + 1, &Screen.Cells[y - 1][left - 1]);
    }
  }
  BlankCells(left, right, bottom, attr);
}

void BlankCells(int x1, int x2, int y, uint8_t attr) {
  // Four cells at a time as one 8-byte pattern, the rest one by one.
  const ScreenCell blank{' ', attr};
  const ScreenCell four[4] = {blank, blank, blank, blank};
  uint64_t pattern;
  std::memcpy(&pattern, four, sizeof pattern);
  ScreenCell* cell = &Screen.Cells[y - 1][x1 - 1];
  int count = x2 - x1 + 1;
  for (; count >= 4; count -= 4, cell += 4)
    std::memcpy(static_cast<void*>(cell), &pattern, sizeof pattern);
  for (; count > 0; --count) *cell++ = blank;
}

void RingBell() {
  ++BellCount;
}

void Window(int left, int top, int right, int bottom) {
  // An impossible rectangle leaves the window as it was, as the CRT unit does.
  if (left < 1 || top < 1 || right > ScreenColumns || bottom > ScreenRows || left > right ||
      top > bottom) {
    return;
  }
  Screen.WindowLeft = left;
  Screen.WindowTop = top;
  Screen.WindowRight = right;
  Screen.WindowBottom = bottom;
  Screen.CursorX = left;
  Screen.CursorY = top;
  ++Screen.Version;
}

void ClrScr() {
  for (int y = Screen.WindowTop; y <= Screen.WindowBottom; ++y) {
    BlankCells(Screen.WindowLeft, Screen.WindowRight, y, Screen.TextAttr);
  }
  Screen.CursorX = Screen.WindowLeft;
  Screen.CursorY = Screen.WindowTop;
  ++Screen.Version;
}

void GotoXY(int x, int y) {
  if (x < 1 || y < 1 || x > WindowWidth() || y > WindowHeight()) return;
  Screen.CursorX = Screen.WindowLeft + x - 1;
  Screen.CursorY = Screen.WindowTop + y - 1;
  ++Screen.Version;
}

int WhereX() {
  return Screen.CursorX - Screen.WindowLeft + 1;
}
int WhereY() {
  return Screen.CursorY - Screen.WindowTop + 1;
}

void TextColor(uint8_t colour) {
  // Any value above 15 asks for blink, with the low four bits as the colour.
  if ((colour & 0xF0) != 0) colour = (colour & 0x0F) | 0x80;
  Screen.TextAttr = (Screen.TextAttr & 0x70) | colour;
}

void TextBackground(uint8_t colour) {
  Screen.TextAttr = static_cast<uint8_t>((Screen.TextAttr & 0x8F) | ((colour & 0x07) << 4));
}

void HighVideo() {
  Screen.TextAttr |= 0x08;
}
void LowVideo() {
  Screen.TextAttr &= 0xF7;
}

void ConsoleWrite(const char* text, size_t length) {
  for (size_t i = 0; i < length; ++i) {
    uint8_t ch = static_cast<uint8_t>(text[i]);
    TapScreenByte(ch);
    WindowPutChar(ch);
  }
  if (length == 0) return;
  ++Screen.Version;
  NoteProgress();  // drawing is work, not waiting
}

void ConsoleWrite(const std::string& text) {
  ConsoleWrite(text.data(), text.size());
}

void ConsoleWriteLine(const std::string& text) {
  ConsoleWrite(text);
  ConsoleWrite("\r\n", 2);
}

void SetScreenTap(ScreenTap tap) {
  screenTap = tap;
}

void ResetScreen() {
  uint64_t version = Screen.Version;
  Screen = ScreenState{};
  Screen.Version = version + 1;
  BellCount = 0;
  ResetAnsiDriver();
}
