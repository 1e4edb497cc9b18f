// terminal_child RESULT: the local terminal's side of the tmux tests. Draws a
// screen of box glyphs and colours, then reads keys until 'q' (or a bound of
// real time) and writes them to RESULT as (char,scan) pairs, with whether the
// terminal's modes came back as they were. A terminal the local terminal
// refuses gives "refused: ..." there instead.
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>

#include <termios.h>
#include <unistd.h>

#include "platform/console/keyboard.h"
#include "platform/console/screen.h"
#include "platform/host/core/host_pump.h"
#include "platform/localterm/local_terminal.h"
#include "platform/pc/checkpoint.h"

namespace {

void DrawTestScreen() {
  ResetScreen();
  TextBackground(1);
  TextColor(14);
  ConsoleWrite("\xc9\xcd\xcd\xbb");  // yellow on blue box top
  GotoXY(1, 2);
  TextBackground(0);
  TextColor(15);
  ConsoleWrite("\xba QUORIX \xba");
  GotoXY(1, 3);
  TextColor(4 + 128);
  ConsoleWrite("BLINK");
  GotoXY(1, 4);
  TextColor(2);
  ConsoleWrite("\x01\x03\xb0\xdb\x82");
  Window(1, 25, 80, 25);
  TextBackground(1);
  TextColor(15);
  ClrScr();
  ConsoleWrite("User: Local Usage");
  Window(1, 1, 80, 24);
  GotoXY(1, 6);
  TextBackground(0);
  TextColor(7);
  ConsoleWrite("READY");
}

// Keys until 'q' or 30 s of real time: 'x' draws an X, 'b' rings the bell.
std::string ReadKeys() {
  std::string log;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  bool quit = false;
  while (!quit && std::chrono::steady_clock::now() < deadline) {
    if (!KeyPressed()) continue;
    uint8_t ch = ReadKey();
    uint8_t scan = 0;
    if (ch == 0) scan = ReadKey();
    char piece[16];
    snprintf(piece, sizeof piece, "(%02x,%02x)", ch, scan);
    log += piece;
    quit = ch == 'q';
    if (ch == 'x') {
      GotoXY(1, 8);
      ConsoleWrite("X");
    }
    if (ch == 'b') ConsoleWrite("\a");
  }
  return log;
}

bool SameModes(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_lflag == b.c_lflag &&
         a.c_cflag == b.c_cflag;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: terminal_child RESULT\n");
    return 2;
  }
  const char* result = argv[1];
  termios before{}, after{};
  tcgetattr(STDIN_FILENO, &before);

  std::string error;
  if (!StartLocalTerminal(error)) {
    tcgetattr(STDIN_FILENO, &after);
    std::ofstream(result) << "refused: " << error << "\n"
                          << (before.c_lflag == after.c_lflag ? "modes kept\n" : "modes changed\n");
    return 0;
  }
  SetHostPump(HostPump);
  DrawTestScreen();
  std::string log = ReadKeys();
  StopLocalTerminal();
  StopLocalTerminal();  // twice is harmless
  tcgetattr(STDIN_FILENO, &after);
  log += SameModes(before, after) ? "\nmodes restored\n" : "\nmodes changed\n";
  std::ofstream(result) << log;
  return 0;
}
