// The terminal type judged from terminfo alone: term.h's capability names
// are macros, so it is read here, apart from the curses code.
#include "platform/localterm/terminal_type.h"

#include <unistd.h>

#include <cstdlib>

#ifndef NCURSES_WIDECHAR
#define NCURSES_WIDECHAR 1
#endif
#include <ncursesw/curses.h>
#include <ncursesw/term.h>

bool TerminalTypeServes(std::string& error) {
  const char* termName = getenv("TERM");
  const std::string type = std::string("the terminal type \"") + (termName ? termName : "") + "\"";
  int found = 0;
  if (setupterm(nullptr, STDOUT_FILENO, &found) != OK) {
    error = "cannot use " + type;
    return false;
  }
  const char* cursorAddress = tigetstr(const_cast<char*>("cup"));
  // NOLINTNEXTLINE(performance-no-int-to-ptr): terminfo's own "absent" value.
  const char* absent = reinterpret_cast<char*>(-1);
  const bool placesCursor = cursorAddress != nullptr && cursorAddress != absent;
  del_curterm(cur_term);
  // A terminal that cannot place the cursor cannot show the screen.
  if (!placesCursor) error = type + " cannot place the cursor";
  return placesCursor;
}
