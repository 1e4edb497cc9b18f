#pragma once
// The local console on the host's terminal: the screen's cells drawn
// through ncurses (CP437 glyphs as UTF-8, the PC colours, blink, the
// cursor), and the terminal's keys decoded into the BIOS keyboard queue.
#include <string>

// Takes over standard input and output (raw mode, no signals from ^C) and
// adds the terminal to the host pump. False, with the reason in error, when
// either is not a terminal or the terminal cannot be used.
bool StartLocalTerminal(std::string& error);
// Puts the terminal back as it was found. Safe to call twice, without a
// start, and from the machine's shutdown.
void StopLocalTerminal();
bool LocalTerminalActive();

// While the door waits for its caller the terminal shows only this line;
// Ctrl+C ends the run as SIGINT does, and every other key is dropped.
void ShowLocalWaitLine(const std::string& line);
// The wait is over: what was typed meanwhile is dropped, and the door's
// screen comes back.
void EndLocalWaitLine();
