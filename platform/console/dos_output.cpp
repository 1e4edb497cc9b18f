// DOS character output: the BIOS teletype over the whole screen, behind an
// ANSI driver that interprets ESC [ sequences instead of showing them and
// keeps its own attribute for what it draws.
#include <algorithm>

#include "platform/console/dos_output.h"
#include "platform/console/screen.h"
#include "platform/pc/checkpoint.h"

namespace {

enum class AnsiMode { Text, Escape, Sequence };

constexpr int MaxParams = 16;
constexpr int MaxParamValue = 9999;

struct AnsiDriverState {
  AnsiMode Mode = AnsiMode::Text;
  int Params[MaxParams] = {};
  int ParamCount = 0;        // parameters begun so far
  bool ParamOpen = false;    // the current parameter has seen a digit or was begun by ';'
  bool Unsupported = false;  // private marker or intermediate byte: swallow the sequence
  int SavedX = 1, SavedY = 1;
};

AnsiDriverState Ansi;

// ANSI colour order (red first) to the PC's (blue first).
constexpr uint8_t AnsiToPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};

void TeletypeLineFeed() {
  if (Screen.CursorY >= ScreenRows) {
    Screen.CursorY = ScreenRows;
    ScrollRegionUp(1, 1, ScreenColumns, ScreenRows, Screen.AnsiAttr);
  } else {
    ++Screen.CursorY;
  }
}

void TeletypeDraw(uint8_t ch) {
  Screen.Cells[Screen.CursorY - 1][Screen.CursorX - 1] = {ch, Screen.AnsiAttr};
  if (++Screen.CursorX > ScreenColumns) {
    Screen.CursorX = 1;
    TeletypeLineFeed();
  }
}

void TeletypeChar(uint8_t ch) {
  // The cursor may stand anywhere the console put it; the teletype works on
  // the whole screen.
  Screen.CursorX = std::clamp(Screen.CursorX, 1, ScreenColumns);
  Screen.CursorY = std::clamp(Screen.CursorY, 1, ScreenRows);
  switch (ch) {
    case 0x07:
      RingBell();
      break;
    case 0x08:
      if (Screen.CursorX > 1) --Screen.CursorX;
      break;
    case 0x09:
      // DOS expands a tab to blanks up to the next multiple of eight.
      do {
        TeletypeDraw(' ');
      } while (Screen.CursorX != 1 && (Screen.CursorX - 1) % 8 != 0);
      break;
    case 0x0A:
      TeletypeLineFeed();
      break;
    case 0x0D:
      Screen.CursorX = 1;
      break;
    default:
      TeletypeDraw(ch);
      break;
  }
}

int Param(int index, int fallback) {
  if (index >= Ansi.ParamCount || Ansi.Params[index] == 0) return fallback;
  return Ansi.Params[index];
}

void SelectGraphicRendition() {
  // No parameter at all is a reset.
  int count = Ansi.ParamCount == 0 ? 1 : Ansi.ParamCount;
  uint8_t& attr = Screen.AnsiAttr;
  for (int i = 0; i < count; ++i) {
    int p = Ansi.Params[i];
    if (p == 0) {
      attr = 0x07;
    } else if (p == 1) {
      attr |= 0x08;
    } else if (p == 5) {
      attr |= 0x80;
    } else if (p == 7) {
      attr = static_cast<uint8_t>((attr & 0x88) | ((attr & 0x07) << 4) | ((attr >> 4) & 0x07));
    } else if (p >= 30 && p <= 37) {
      attr = (attr & 0xF8) | AnsiToPc[p - 30];
    } else if (p >= 40 && p <= 47) {
      attr = static_cast<uint8_t>((attr & 0x8F) | (AnsiToPc[p - 40] << 4));
    }
  }
}

void EraseInDisplay(int mode) {
  int x = Screen.CursorX, y = Screen.CursorY;
  uint8_t attr = Screen.AnsiAttr;
  if (mode == 0) {
    BlankCells(x, ScreenColumns, y, attr);
    for (int row = y + 1; row <= ScreenRows; ++row) BlankCells(1, ScreenColumns, row, attr);
  } else if (mode == 1) {
    for (int row = 1; row < y; ++row) BlankCells(1, ScreenColumns, row, attr);
    BlankCells(1, x, y, attr);
  } else if (mode == 2) {
    for (int row = 1; row <= ScreenRows; ++row) BlankCells(1, ScreenColumns, row, attr);
    Screen.CursorX = 1;
    Screen.CursorY = 1;
  }
}

void EraseInLine(int mode) {
  int x = Screen.CursorX, y = Screen.CursorY;
  if (mode == 0) BlankCells(x, ScreenColumns, y, Screen.AnsiAttr);
  if (mode == 1) BlankCells(1, x, y, Screen.AnsiAttr);
  if (mode == 2) BlankCells(1, ScreenColumns, y, Screen.AnsiAttr);
}

void RunSequence(uint8_t final) {
  Screen.CursorX = std::clamp(Screen.CursorX, 1, ScreenColumns);
  Screen.CursorY = std::clamp(Screen.CursorY, 1, ScreenRows);
  int& x = Screen.CursorX;
  int& y = Screen.CursorY;
  switch (final) {
    case 'm':
      SelectGraphicRendition();
      break;
    case 'H':
    case 'f':
      y = std::min(Param(0, 1), ScreenRows);
      x = std::min(Param(1, 1), ScreenColumns);
      break;
    case 'A':
      y = std::max(1, y - Param(0, 1));
      break;
    case 'B':
      y = std::min(ScreenRows, y + Param(0, 1));
      break;
    case 'C':
      x = std::min(ScreenColumns, x + Param(0, 1));
      break;
    case 'D':
      x = std::max(1, x - Param(0, 1));
      break;
    case 'J':
      EraseInDisplay(Ansi.ParamCount > 0 ? Ansi.Params[0] : 0);
      break;
    case 'K':
      EraseInLine(Ansi.ParamCount > 0 ? Ansi.Params[0] : 0);
      break;
    case 's':
      Ansi.SavedX = x;
      Ansi.SavedY = y;
      break;
    case 'u':
      x = Ansi.SavedX;
      y = Ansi.SavedY;
      break;
    default:
      break;  // unknown commands are swallowed
  }
}

void BeginSequence() {
  Ansi.Mode = AnsiMode::Sequence;
  Ansi.ParamCount = 0;
  Ansi.ParamOpen = false;
  Ansi.Unsupported = false;
  std::fill(std::begin(Ansi.Params), std::end(Ansi.Params), 0);
}

void SequenceByte(uint8_t ch) {
  if (ch >= '0' && ch <= '9') {
    if (!Ansi.ParamOpen) {
      if (Ansi.ParamCount < MaxParams) ++Ansi.ParamCount;
      Ansi.ParamOpen = true;
    }
    if (Ansi.ParamCount <= MaxParams) {
      int& p = Ansi.Params[Ansi.ParamCount - 1];
      p = std::min(p * 10 + (ch - '0'), MaxParamValue);
    }
  } else if (ch == ';') {
    // A parameter left empty counts as 0: "ESC[;5m" resets, then blinks.
    // An empty one before the final byte is not counted, so "ESC[5;m"
    // only blinks and keeps the colour that came before it.
    if (!Ansi.ParamOpen && Ansi.ParamCount < MaxParams) ++Ansi.ParamCount;
    Ansi.ParamOpen = false;
  } else if (ch >= 0x3C && ch <= 0x3F) {
    Ansi.Unsupported = true;  // private modes ("ESC[=7h", "ESC[?25l")
  } else if (ch >= 0x20 && ch <= 0x2F) {
    Ansi.Unsupported = true;
  } else if (ch >= 0x40 && ch <= 0x7E) {
    Ansi.Mode = AnsiMode::Text;
    if (!Ansi.Unsupported) RunSequence(ch);
  } else if (ch == 0x1B) {
    Ansi.Mode = AnsiMode::Escape;  // a broken sequence gives way to a new one
  } else {
    // Any other byte breaks the sequence off; a control character still
    // does its work, so a line end is not lost.
    Ansi.Mode = AnsiMode::Text;
    if (ch < 0x20) TeletypeChar(ch);
  }
}

// A byte through the ANSI driver: text to the teletype, sequences interpreted.
void AnsiCharOut(uint8_t ch) {
  switch (Ansi.Mode) {
    case AnsiMode::Text:
      if (ch == 0x1B) {
        Ansi.Mode = AnsiMode::Escape;
      } else {
        TeletypeChar(ch);
      }
      break;
    case AnsiMode::Escape:
      if (ch == '[') {
        BeginSequence();
      } else if (ch != 0x1B) {
        // ESC and one other byte: a sequence this driver does not know.
        Ansi.Mode = AnsiMode::Text;
        if (ch < 0x20) TeletypeChar(ch);
      }
      break;
    case AnsiMode::Sequence:
      SequenceByte(ch);
      break;
  }
}

}  // namespace

void ResetAnsiDriver() {
  Ansi = AnsiDriverState{};
}

void DosCharOut(uint8_t ch) {
  TapScreenByte(ch);
  // Most bytes are printable text with the cursor on the screen short of its
  // last column: drawn at once, as the teletype would, with no wrap to follow.
  // Off the screen, the 0-based column and row wrap round to large values.
  const unsigned column = unsigned(Screen.CursorX - 1), row = unsigned(Screen.CursorY - 1);
  if (Ansi.Mode == AnsiMode::Text && ch >= 0x20 && column < ScreenColumns - 1 && row < ScreenRows) {
    Screen.Cells[row][column] = {ch, Screen.AnsiAttr};
    Screen.CursorX = int(column) + 2;
  } else {
    AnsiCharOut(ch);
  }
  ++Screen.Version;
  // Drawing is work, not waiting: the machine does not idle in the middle of a screen.
  NoteProgress();
}
