#include "dropfile/drop_files.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "text/nearest_cp437.h"

namespace {

std::string Trim(const std::string& s) {
  size_t b = 0, e = s.size();
  while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
  while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
  return s.substr(b, e - b);
}

std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// A whole number at the start of the text (after blanks); false when none.
bool LeadingNumber(const std::string& text, long& value) {
  std::string t = Trim(text);
  size_t i = 0;
  bool negative = false;
  if (i < t.size() && (t[i] == '-' || t[i] == '+')) negative = t[i++] == '-';
  if (i >= t.size() || !std::isdigit(static_cast<unsigned char>(t[i]))) return false;
  long v = 0;
  for (; i < t.size() && std::isdigit(static_cast<unsigned char>(t[i])); ++i) {
    v = v * 10 + (t[i] - '0');
    if (v > 100000000L) v = 100000000L;  // far past any field; keeps junk from overflowing
  }
  value = negative ? -v : v;
  return true;
}

bool Line(const std::vector<std::string>& lines, size_t number, std::string& out) {
  if (number == 0 || number > lines.size()) return false;
  out = lines[number - 1];
  return true;
}

bool NumberAt(const std::vector<std::string>& lines, size_t number, const char* what, long& value,
              std::string& error) {
  std::string text;
  if (!Line(lines, number, text)) {
    error = "line " + std::to_string(number) + " (" + what + ") is missing";
    return false;
  }
  if (!LeadingNumber(text, value)) {
    error = "line " + std::to_string(number) + " (" + what + ") is not a number: \"" +
            Trim(text).substr(0, 40) + "\"";
    return false;
  }
  return true;
}

// "COM1:", "COM1" or "COM0" (local): the port number.
bool ComPortAt(const std::vector<std::string>& lines, size_t number, long& port,
               std::string& error) {
  std::string text;
  if (!Line(lines, number, text)) {
    error = "line " + std::to_string(number) + " (COM port) is missing";
    return false;
  }
  std::string t = Upper(Trim(text));
  if (t.rfind("COM", 0) != 0 || !LeadingNumber(t.substr(3), port) || port < 0 || port > 4) {
    error = "line " + std::to_string(number) + " (COM port) is not COM0 to COM4: \"" +
            Trim(text).substr(0, 40) + "\"";
    return false;
  }
  return true;
}

// The name as the door shows it, in code page 437. Today's BBS software
// writes UTF-8, which becomes CP437 as imported questions do ("José" keeps
// its é as 82h, other letters become their nearest ASCII); a name that is
// no UTF-8 was written in CP437 already and stays as it is.
std::string NameForDoor(const std::string& name) {
  Cp437Conversion converted = NearestCp437(name);
  return converted.Malformed == 0 ? converted.Bytes : name;
}

// What every format gives of the line and the caller's limits; port 0 is
// a local caller.
void SetLineAndLimits(CallerInfo& info, long port, long baud, long level, long minutes) {
  info.Remote = port != 0;
  info.ComPort = static_cast<int>(port);
  info.Baud = baud;
  info.SecurityLevel = static_cast<int>(level);
  info.MinutesLeft = static_cast<int>(minutes);
}

bool ReadDoor32(const std::vector<std::string>& lines, CallerInfo& info, std::string& error) {
  long commType = 0, handle = 0, baud = 0, level = 0, minutes = 0, emulation = 0;
  if (!NumberAt(lines, 1, "comm type", commType, error) ||
      !NumberAt(lines, 2, "comm handle", handle, error) ||
      !NumberAt(lines, 3, "baud rate", baud, error) ||
      !NumberAt(lines, 8, "security level", level, error) ||
      !NumberAt(lines, 9, "minutes left", minutes, error) ||
      !NumberAt(lines, 10, "emulation", emulation, error))
    return false;
  if (commType < 0 || commType > 2) {
    error = "line 1 (comm type) must be 0 local, 1 serial or 2 telnet";
    return false;
  }
  std::string realName, alias;
  Line(lines, 6, realName);
  Line(lines, 7, alias);
  if (commType != 0 && handle < 0) {
    error = "line 2 (comm handle) is not a descriptor: " + std::to_string(handle);
    return false;
  }
  info.Name = NameForDoor(Trim(alias).empty() ? Trim(realName) : Trim(alias));
  // A serial or socket caller shows as on the first port.
  SetLineAndLimits(info, commType != 0 ? 1 : 0, baud, level, minutes);
  info.Socket = commType == 2;
  info.Handle = handle;
  info.Ansi = emulation >= 1;
  return true;
}

bool ReadDoorSys(const std::vector<std::string>& lines, CallerInfo& info, std::string& error) {
  long port = 0, baud = 0, level = 0, minutes = 0;
  if (!ComPortAt(lines, 1, port, error) || !NumberAt(lines, 2, "baud rate", baud, error) ||
      !NumberAt(lines, 15, "security level", level, error) ||
      !NumberAt(lines, 19, "minutes remaining", minutes, error))
    return false;
  std::string name, graphics;
  Line(lines, 10, name);
  Line(lines, 20, graphics);
  info.Name = NameForDoor(Trim(name));
  SetLineAndLimits(info, port, baud, level, minutes);
  info.Ansi = Upper(Trim(graphics)) == "GR";
  return true;
}

bool ReadDorInfo(const std::vector<std::string>& lines, CallerInfo& info, std::string& error) {
  long port = 0, baud = 0, graphics = 0, level = 0, minutes = 0;
  if (!ComPortAt(lines, 4, port, error) || !NumberAt(lines, 5, "baud rate", baud, error) ||
      !NumberAt(lines, 10, "graphics", graphics, error) ||
      !NumberAt(lines, 11, "security level", level, error) ||
      !NumberAt(lines, 12, "minutes remaining", minutes, error))
    return false;
  std::string first, last;
  Line(lines, 7, first);
  Line(lines, 8, last);
  first = Trim(first);
  last = Trim(last);
  info.Name = NameForDoor(last.empty() || last == "NLN" ? first : first + " " + last);
  SetLineAndLimits(info, port, baud, level, minutes);
  info.Ansi = graphics >= 1;
  return true;
}

}  // namespace

std::vector<std::string> SplitDropLines(const std::string& bytes) {
  std::vector<std::string> lines;
  std::string current;
  bool pending = false;
  for (size_t i = 0; i < bytes.size(); ++i) {
    char c = bytes[i];
    if (c == '\x1A') break;
    if (c == '\r' || c == '\n') {
      lines.push_back(current);
      current.clear();
      pending = false;
      if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
      continue;
    }
    current += c;
    pending = true;
  }
  if (pending) lines.push_back(current);
  return lines;
}

bool DropFormatFromName(const std::string& path, DropFormat& format) {
  std::string name =
      path.substr(path.find_last_of('/') == std::string::npos ? 0 : path.find_last_of('/') + 1);
  name = Upper(name);
  if (name == "DOOR32.SYS") {
    format = DropFormat::Door32;
  } else if (name == "DOOR.SYS") {
    format = DropFormat::DoorSys;
  } else if (name.rfind("DORINFO", 0) == 0 && name.size() >= 4 &&
             name.compare(name.size() - 4, 4, ".DEF") == 0) {
    format = DropFormat::DorInfo;
  } else {
    return false;
  }
  return true;
}

bool ReadDropFile(DropFormat format, const std::vector<std::string>& lines, CallerInfo& info,
                  std::string& error) {
  info = CallerInfo{};
  switch (format) {
    case DropFormat::Door32:
      return ReadDoor32(lines, info, error);
    case DropFormat::DoorSys:
      return ReadDoorSys(lines, info, error);
    case DropFormat::DorInfo:
      return ReadDorInfo(lines, info, error);
  }
  return false;
}

std::string ComLineOption(const CallerInfo& info) {
  if (!info.Remote) return "local";
  if (info.Socket) return "--com1=socket:" + std::to_string(info.Handle);
  if (info.Handle >= 0) return "--com1=tty:/dev/fd/" + std::to_string(info.Handle);
  return "--com" + std::to_string(info.ComPort) + "=tty:/dev/ttyS" +
         std::to_string(info.ComPort - 1);
}

long DoorRateFor(const CallerInfo& info) {
  if (!info.Remote) return 0;
  if (info.Baud <= 0) return 38400;
  if (info.Baud > 65535) return 57600;
  return info.Baud;
}

std::string DoorInformationText(const CallerInfo& info) {
  // Control characters in a name would end or break the line; the door
  // reads the name as it stands, so only those are replaced.
  std::string name = info.Name;
  for (char& c : name)
    if (c == '\r' || c == '\n' || c == '\x1A') c = ' ';
  long rate = DoorRateFor(info);
  std::vector<std::string> lines(20);
  lines[0] = "0";  // the sysop's status line is drawn
  lines[1] = name;
  lines[4] = std::to_string(rate);
  lines[5] = std::to_string(info.Remote ? info.ComPort : 0);
  lines[9] = info.Ansi ? "TRUE" : "FALSE";
  lines[10] = std::to_string(std::clamp(info.SecurityLevel, -32768, 32767));
  lines[13] = std::to_string(std::clamp(info.MinutesLeft, -32768, 32767));
  lines[18] = "TRUE";  // open the port at the caller's rate (line 5)
  lines[19] = std::to_string(rate);
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}
