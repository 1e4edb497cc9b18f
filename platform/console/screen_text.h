#pragma once
// The screen as text: what a sysop would read off the monitor.
#include <string>

// The screen's 25 rows as text: glyphs as UTF-8, NUL as a blank, trailing
// blanks dropped, each row ended by LF.
std::string ScreenText();
bool WriteScreenFile(const std::string& hostPath);
