#pragma once
// The pieces every drop-file format is read with: lines by number, numbers,
// COM ports, flags and names, each refusal worded with the line and what
// the door wanted there.
#include <string>
#include <vector>

#include "dropfile/drop_files.h"

std::string TrimBlanks(const std::string& s);
std::string UpperAscii(std::string s);
// A whole number at the start of the text (after blanks); false when none.
bool LeadingNumber(const std::string& text, long& value);
// The text is one whole number and nothing else (for telling formats apart).
bool WholeNumber(const std::string& text);

// Line number (from 1) of lines; false when the file is shorter.
bool LineAt(const std::vector<std::string>& lines, size_t number, std::string& out);
// The line, trimmed; empty when the file is shorter.
std::string TextAt(const std::vector<std::string>& lines, size_t number);
bool NumberAt(const std::vector<std::string>& lines, size_t number, const char* what, long& value,
              std::string& error);
// "COM1:", "COM1", "1" or "COM0"/"0" (local): the port number, 0 to 4.
bool ComPortAt(const std::vector<std::string>& lines, size_t number, long& port,
               std::string& error);
// "COM1:" and the others, outside any line.
bool ComPortText(const std::string& text, long& port);

// The name as the door shows it, in code page 437: UTF-8 becomes CP437 as
// imported questions do ("José" keeps its é as 82h, other letters become
// their nearest ASCII); a name that is no UTF-8 was written in CP437
// already and stays as it is.
std::string NameForDoor(const std::string& name);
// Both names as a format holds them; the alias wins by default.
void SetNames(CallerInfo& info, const std::string& realName, const std::string& alias);

// What every format gives of the line and the caller's limits.
void SetLineAndLimits(CallerInfo& info, bool remote, long port, long baud, long level,
                      long minutes);
