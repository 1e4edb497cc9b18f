#pragma once
// Whether the terminal type TERM names can show the door's screen, judged
// from terminfo alone (curses starts later, at the first paint).
#include <string>

// True when terminfo knows the type and it can place the cursor; else
// false, with the reason in error.
bool TerminalTypeServes(std::string& error);
