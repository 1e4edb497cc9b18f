#pragma once
// One line for the sysop on the standard error device (DOS handle 2): what
// the door cannot do, said without troubling the caller.
#include <string>

// Control characters in the line show as '?'.
void WriteStandardErrorLine(const std::string& line);

// Where the lines go: the host may hold them while its local terminal owns
// the screen standard error would write to. nullptr, the start: straight
// to standard error.
using StandardErrorWriter = void (*)(const std::string& line);
void SetStandardErrorWriter(StandardErrorWriter writer);
