// The local terminal mirrors the screen's cells: at each pump it compares
// the cells with what it drew last and sends only the difference. Input is
// read as raw bytes, so ncurses never waits on the keyboard and the key
// decoder sees every sequence whole.
#include "platform/localterm/local_terminal.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <vector>

#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#ifndef NCURSES_WIDECHAR
#define NCURSES_WIDECHAR 1
#endif
#include <ncursesw/curses.h>

#include "platform/console/cp437.h"
#include "platform/console/cp437_fallback.h"
#include "platform/console/keyboard.h"
#include "platform/console/screen.h"
#include "platform/host/core/host_pump.h"
#include "platform/host/core/machine_stop.h"
#include "platform/host/core/signals.h"
#include "platform/localterm/key_decoder.h"
#include "platform/localterm/terminal_type.h"
#include "platform/pc/clock.h"

namespace {

using SteadyClock = std::chrono::steady_clock;

// Frames closer together than this are merged: a door writes a character at
// a time, and the sysop's eye needs no more than this.
constexpr auto PaintInterval = std::chrono::milliseconds(8);
// A frame is painted when the door waits, after the caller's bytes have gone;
// a door busy for longer than this gets its frame painted anyway.
constexpr auto BusyPaintBound = std::chrono::milliseconds(50);

volatile sig_atomic_t ResizeNoted = 0;

void NoteResize(int) {
  ResizeNoted = 1;
}

// The PC's colour order (blue first) to the terminal's (red first).
constexpr short PcToCurses[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                                 COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

struct LocalTerminal : HostAgent {
  bool Active = false;
  bool InputOpen = true;
  // The locale, curses and the keys start at the first paint (OpenCurses),
  // after the caller's first screen has gone: the locale's files, curses'
  // windows and colours cost a start over half a millisecond.
  SCREEN* Term = nullptr;
  bool ResizeHandled = false;
  termios SavedModes{};
  struct sigaction SavedResizeAction {};
  bool SixteenColours = false;
  bool Colours = false;
  // The terminal's own size. Curses is told at most the screen's, so the
  // three windows it keeps (28 bytes a cell) hold no more than 80 x 25
  // cells, however large the sysop's window.
  int Rows = 0;
  int Columns = 0;
  // The locale is UTF-8: every glyph is drawn as it is. Otherwise each
  // byte's glyph is drawn as the locale has it, as the terminal's line
  // drawing, or as the nearest ASCII (Glyphs).
  bool Utf8 = true;
  enum class GlyphKind : uint8_t { Own, LineDrawing, Ascii };
  GlyphKind Kinds[256] = {};
  uint32_t HighBytes[128] = {};  // the locale's characters for keys 80h-FFh
  // What the terminal shows now.
  ScreenCell Shadow[ScreenRows][ScreenColumns];
  bool ShadowValid = false;
  bool ShowingSizeMessage = false;
  uint64_t PaintedVersion = 0;
  int PaintedBells = 0;
  SteadyClock::time_point LastPaint{};
  // When the screen first changed after the last frame; unset while none.
  SteadyClock::time_point ChangedSince{};
  SteadyClock::time_point LastInputByte{};
  KeyDecoder Decoder;
  std::vector<DecodedKey> Keys;
  // Shown instead of the screen while the door waits for its caller.
  std::string WaitLine;
  bool WaitLineShown = false;

  bool Pump(bool waiting) override;
  int64_t NextDeadlineMs() override;
  bool ForTheSysop() const override { return true; }
  void AddPollFds(std::vector<pollfd>& fds) override {
    // Keys wait in the terminal's queue until curses has started.
    if (Active && InputOpen && Term != nullptr) fds.push_back({STDIN_FILENO, POLLIN, 0});
  }

  bool OpenCurses();
  void FitToTerminal();
  void SetUpColours();
  void SetUpGlyphs();
  void ResetDecoder() {
    Decoder = KeyDecoder{};
    if (!Utf8) Decoder.HighBytes = HighBytes;
  }
  void DrawCell(int y, int x, uint8_t ch, attr_t attributes, short pair);
  attr_t Attributes(uint8_t attr, short& pair) const;
  bool ReadInput(SteadyClock::time_point now);
  void Resize();
  void Paint();
  void PaintSizeMessage(int rows, int columns);
  void PaintWaitLine();
};

LocalTerminal Terminal;

void LocalTerminal::SetUpColours() {
  Colours = has_colors();
  if (!Colours) return;
  start_color();
  // Sixteen foregrounds on eight backgrounds take 128 pairs; with only eight
  // colours the bright half is drawn bold.
  SixteenColours = COLORS >= 16 && COLOR_PAIRS > 128;
  int foregrounds = SixteenColours ? 16 : 8;
  for (int fg = 0; fg < foregrounds; ++fg) {
    for (int bg = 0; bg < 8; ++bg) {
      short cursesFg = static_cast<short>(PcToCurses[fg & 7] + (fg & 8));
      init_pair(static_cast<short>(1 + fg * 8 + bg), cursesFg, PcToCurses[bg]);
    }
  }
}

// What the locale's character set can write stays itself (a Latin-1
// terminal shows é); line and block characters become the terminal's
// line drawing; the rest the nearest ASCII.
void LocalTerminal::SetUpGlyphs() {
  for (int b = 0; b < 256; ++b) {
    uint8_t byte = static_cast<uint8_t>(b);
    char encoded[MB_LEN_MAX];
    mbstate_t state{};
    bool own = wcrtomb(encoded, static_cast<wchar_t>(Cp437CodePoint(byte)), &state) !=
               static_cast<size_t>(-1);
    if (Utf8) {
      Kinds[b] = GlyphKind::Own;
    } else if (Cp437LineDrawing(byte) != 0) {
      Kinds[b] = GlyphKind::LineDrawing;
    } else {
      Kinds[b] = own ? GlyphKind::Own : GlyphKind::Ascii;
    }
  }
  for (int b = 0x80; b < 0x100; ++b) {
    char byte = static_cast<char>(b);
    wchar_t wide = 0;
    mbstate_t state{};
    HighBytes[b - 0x80] = mbrtowc(&wide, &byte, 1, &state) == 1 ? uint32_t(wide) : 0;
  }
}

// Placing the cell without moving the cursor lets the last cell of the
// bottom row be drawn without a scroll.
void LocalTerminal::DrawCell(int y, int x, uint8_t ch, attr_t attributes, short pair) {
  if (Kinds[ch] == GlyphKind::LineDrawing) {
    chtype drawn = NCURSES_ACS(Cp437LineDrawing(ch)) | attributes | COLOR_PAIR(pair);
    mvaddchnstr(y, x, &drawn, 1);
    return;
  }
  wchar_t glyph[2] = {Kinds[ch] == GlyphKind::Own ? static_cast<wchar_t>(Cp437CodePoint(ch))
                                                  : static_cast<wchar_t>(Cp437NearestAscii(ch)),
                      L'\0'};
  cchar_t drawn;
  setcchar(&drawn, glyph, attributes, pair, nullptr);
  mvadd_wchnstr(y, x, &drawn, 1);
}

attr_t LocalTerminal::Attributes(uint8_t attr, short& pair) const {
  int fg = attr & 0x0F;
  int bg = (attr >> 4) & 0x07;
  pair = 0;
  attr_t result = (attr & 0x80) ? A_BLINK : A_NORMAL;
  if (!Colours) {
    // A monochrome terminal: bright as bold, a coloured background as reverse.
    if (fg & 8) result |= A_BOLD;
    if (bg != 0 && (fg & 7) == 0) result |= A_REVERSE;
    return result;
  }
  if (SixteenColours) {
    pair = static_cast<short>(1 + fg * 8 + bg);
    return result;
  }
  if (fg & 8) result |= A_BOLD;
  pair = static_cast<short>(1 + (fg & 7) * 8 + bg);
  return result;
}

bool LocalTerminal::ReadInput(SteadyClock::time_point now) {
  bool keysCame = false;
  if (InputOpen && Term != nullptr && HostPumpReadsDue()) {
    pollfd fd{STDIN_FILENO, POLLIN, 0};
    if (poll(&fd, 1, 0) > 0) {
      uint8_t buffer[256];
      ssize_t got = read(STDIN_FILENO, buffer, sizeof buffer);
      if (got > 0) {
        Decoder.Feed(buffer, static_cast<size_t>(got), Keys);
        LastInputByte = now;
      } else if (got == 0 || (got < 0 && errno != EINTR && errno != EAGAIN) ||
                 (fd.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) {
        InputOpen = false;  // the terminal is gone: the screen stays, the keys stop
      }
    }
  }
  if (Decoder.Waiting() && now - LastInputByte >= std::chrono::milliseconds(EscapeWaitMs)) {
    Decoder.TimePassed(Keys);
  }
  for (const DecodedKey& key : Keys) {
    keysCame = true;
    if (WaitLine.empty()) {
      PushKey(key.Char, key.ScanCode);
    } else if (key.Char == 0x03) {
      RequestMachineStop("", SignalExitBase + SIGINT);
    }
  }
  Keys.clear();
  return keysCame;
}

// Reads the terminal's size (kept as it was when the terminal cannot tell)
// and gives curses the part of it the screen is drawn in.
void LocalTerminal::FitToTerminal() {
  winsize size{};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) {
    Rows = size.ws_row;
    Columns = size.ws_col;
  }
  resizeterm(std::min(Rows, ScreenRows), std::min(Columns, ScreenColumns));
}

void LocalTerminal::Resize() {
  ResizeNoted = 0;
  FitToTerminal();
  clearok(curscr, TRUE);
  ShadowValid = false;
  ShowingSizeMessage = false;
  WaitLineShown = false;
}

void LocalTerminal::PaintSizeMessage(int rows, int columns) {
  int drawnRows, drawnColumns;
  getmaxyx(stdscr, drawnRows, drawnColumns);
  erase();
  const char* lines[] = {"QUORIX TRIVIA needs a terminal of at least 80 x 25.", nullptr,
                         "Make this window larger; the screen comes back at once."};
  char sizeLine[80];
  snprintf(sizeLine, sizeof sizeLine, "This one is %d x %d.", columns, rows);
  lines[1] = sizeLine;
  for (int i = 0; i < 3 && i < drawnRows; ++i) mvaddnstr(i, 0, lines[i], drawnColumns);
  refresh();
  ShowingSizeMessage = true;
  ShadowValid = false;
}

void LocalTerminal::PaintWaitLine() {
  int rows, columns;
  getmaxyx(stdscr, rows, columns);
  erase();
  if (rows > 0) mvaddnstr(0, 0, WaitLine.c_str(), columns);
  refresh();
  WaitLineShown = true;
  ShadowValid = false;
  ShowingSizeMessage = false;
}

void LocalTerminal::Paint() {
  if (Rows < ScreenRows || Columns < ScreenColumns) {
    if (!ShowingSizeMessage) PaintSizeMessage(Rows, Columns);
    return;
  }
  if (ShowingSizeMessage) {
    erase();
    ShowingSizeMessage = false;
  }
  for (int y = 0; y < ScreenRows; ++y) {
    for (int x = 0; x < ScreenColumns; ++x) {
      const ScreenCell& cell = Screen.Cells[y][x];
      ScreenCell& shown = Shadow[y][x];
      if (ShadowValid && shown.Char == cell.Char && shown.Attr == cell.Attr) continue;
      short pair;
      attr_t attributes = Attributes(cell.Attr, pair);
      DrawCell(y, x, cell.Char, attributes, pair);
      shown = cell;
    }
  }
  ShadowValid = true;
  int cursorY =
      Screen.CursorY < 1 ? 1 : (Screen.CursorY > ScreenRows ? ScreenRows : Screen.CursorY);
  int cursorX =
      Screen.CursorX < 1 ? 1 : (Screen.CursorX > ScreenColumns ? ScreenColumns : Screen.CursorX);
  move(cursorY - 1, cursorX - 1);
  refresh();
}

bool LocalTerminal::Pump(bool waiting) {
  if (!Active) return false;
  SteadyClock::time_point now = SteadyClock::now();
  bool keysCame = ReadInput(now);
  if (ResizeNoted) {
    Resize();
    PaintedVersion = Screen.Version - 1;
    LastPaint = {};
  }
  if (!WaitLine.empty()) {
    if (!WaitLineShown && OpenCurses()) PaintWaitLine();
    return keysCame;
  }
  // A reset of the screen sets the count back; only a rise is a bell.
  if (BellCount > PaintedBells && OpenCurses()) beep();
  PaintedBells = BellCount;
  if (Screen.Version != PaintedVersion) {
    if (ChangedSince == SteadyClock::time_point{}) ChangedSince = now;
    if (now - LastPaint >= PaintInterval && (waiting || now - ChangedSince >= BusyPaintBound) &&
        OpenCurses()) {
      PaintedVersion = Screen.Version;
      LastPaint = now;
      ChangedSince = {};
      Paint();
    }
  }
  return keysCame;
}

// A frame held back by the paint interval, or a lone ESC waiting to be told
// from the start of a sequence, must not wait for the idle poll's bound.
int64_t LocalTerminal::NextDeadlineMs() {
  if (!Active) return -1;
  SteadyClock::time_point now = SteadyClock::now();
  SteadyClock::duration wait = SteadyClock::duration::max();
  if (Screen.Version != PaintedVersion && WaitLine.empty()) wait = LastPaint + PaintInterval - now;
  if (Decoder.Waiting())
    wait = std::min(wait, LastInputByte + std::chrono::milliseconds(EscapeWaitMs) - now);
  if (wait == SteadyClock::duration::max()) return -1;
  auto ms = std::chrono::ceil<std::chrono::milliseconds>(wait).count();
  return ClockMillis() + (ms < 1 ? 1 : ms);
}

bool UsesUtf8() {
  const char* codeset = nl_langinfo(CODESET);
  return codeset != nullptr && strcmp(codeset, "UTF-8") == 0;
}

}  // namespace

// Curses on the terminal the start judged; false when it cannot start (the
// screen is then not drawn, the keys still come).
bool LocalTerminal::OpenCurses() {
  if (Term != nullptr) return true;
  if (!Active) return false;
  // The terminal's own character set, as its locale says: a terminal that
  // is not UTF-8 would show UTF-8 glyphs as two or three wrong characters.
  setlocale(LC_CTYPE, "");
  Utf8 = UsesUtf8();
  SetUpGlyphs();
  ResetDecoder();
  // Curses sizes its windows by LINES and COLUMNS when they are set, else
  // by the terminal: a terminal larger than the screen has them set, for
  // the start only, to the part of it the screen is drawn in.
  winsize size{};
  bool larger = !getenv("LINES") && !getenv("COLUMNS") &&
                ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 &&
                (size.ws_row > ScreenRows || size.ws_col > ScreenColumns);
  if (larger) {
    setenv("LINES", std::to_string(std::min<int>(size.ws_row, ScreenRows)).c_str(), 1);
    setenv("COLUMNS", std::to_string(std::min<int>(size.ws_col, ScreenColumns)).c_str(), 1);
  }
  Term = newterm(nullptr, stdout, stdin);
  if (larger) {
    unsetenv("LINES");
    unsetenv("COLUMNS");
  }
  if (Term == nullptr) return false;  // the keys go on; nothing is drawn
  set_term(Term);
  Rows = larger ? size.ws_row : LINES;
  Columns = larger ? size.ws_col : COLS;
  raw();  // ^C, ^Z and ^S are keys for the door, never signals or flow control
  noecho();
  nonl();
  intrflush(stdscr, FALSE);
  // A paint never stops to look for a key (a poll of the terminal every
  // few lines): the pump reads the keys itself.
  typeahead(-1);
  leaveok(stdscr, FALSE);
  SetUpColours();
  curs_set(1);

  struct sigaction action {};
  action.sa_handler = NoteResize;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGWINCH, &action, &SavedResizeAction);
  ResizeHandled = true;
  // Until its first endwin curses writes at every cursor move, some twenty
  // writes a frame; after one, the refresh that comes back from it and
  // every refresh after write a frame at once. Nothing is drawn yet.
  endwin();
  clear();
  return true;
}

bool StartLocalTerminal(std::string& error) {
  if (Terminal.Active) return true;
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
    error =
        "the local console needs a terminal on standard input and output "
        "(--console=none runs without one)";
    return false;
  }
  if (tcgetattr(STDIN_FILENO, &Terminal.SavedModes) != 0) {
    error = std::string("cannot read the terminal's modes: ") + strerror(errno);
    return false;
  }
  // The terminal type is judged now, so that one that cannot serve is said
  // before the door starts; curses itself starts at the first paint.
  if (!TerminalTypeServes(error)) return false;
  // Keys are the door's from the start: ^C, ^Z and ^S are keys, never
  // signals or flow control, and nothing is echoed, before curses too.
  termios keys = Terminal.SavedModes;
  keys.c_iflag &= ~static_cast<tcflag_t>(ICRNL | INLCR | IGNCR | IXON | BRKINT | PARMRK);
  keys.c_lflag &= ~static_cast<tcflag_t>(ICANON | ISIG | IEXTEN | ECHO | ECHONL);
  keys.c_cc[VMIN] = 1;
  keys.c_cc[VTIME] = 0;
  tcsetattr(STDIN_FILENO, TCSADRAIN, &keys);

  Terminal.Active = true;
  Terminal.InputOpen = true;
  Terminal.ShadowValid = false;
  Terminal.ShowingSizeMessage = false;
  Terminal.PaintedVersion = Screen.Version - 1;
  Terminal.PaintedBells = BellCount;
  Terminal.LastPaint = {};
  Terminal.ChangedSince = {};
  AddHostAgent(&Terminal);

  static bool stopAtExit = false;
  if (!stopAtExit) {
    stopAtExit = true;
    atexit(StopLocalTerminal);  // a last resort: every end should have put it back already
  }
  return true;
}

void StopLocalTerminal() {
  if (!Terminal.Active) return;
  Terminal.Active = false;
  RemoveHostAgent(&Terminal);
  if (Terminal.Term != nullptr) {
    endwin();
    delscreen(Terminal.Term);
    Terminal.Term = nullptr;
  }
  if (Terminal.ResizeHandled) sigaction(SIGWINCH, &Terminal.SavedResizeAction, nullptr);
  Terminal.ResizeHandled = false;
  tcsetattr(STDIN_FILENO, TCSADRAIN, &Terminal.SavedModes);
}

bool LocalTerminalActive() {
  return Terminal.Active;
}

void ShowLocalWaitLine(const std::string& line) {
  if (!Terminal.Active) return;
  Terminal.WaitLine = line;
  if (Terminal.OpenCurses()) Terminal.PaintWaitLine();
}

void EndLocalWaitLine() {
  if (!Terminal.Active || Terminal.WaitLine.empty()) return;
  Terminal.WaitLine.clear();
  // Keys typed while the door waited, read or not, are not the door's.
  tcflush(STDIN_FILENO, TCIFLUSH);
  Terminal.ResetDecoder();
  Terminal.Keys.clear();
  Terminal.PaintedVersion = Screen.Version - 1;
  Terminal.LastPaint = {};
  if (!Terminal.OpenCurses()) return;
  erase();
  Terminal.Paint();
}
