#include "dropfile/drop_files.h"

#include <algorithm>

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

void ChooseName(CallerInfo& info, NameChoice choice) {
  const std::string& first = choice == NameChoice::Real ? info.RealName : info.Alias;
  info.Name = first.empty() ? (choice == NameChoice::Real ? info.Alias : info.RealName) : first;
}

bool ReadCallerFromDropFile(const std::string& path, const DropFormat* forced, NameChoice choice,
                            CallerInfo& info, DropFormat& format, std::string& error) {
  const std::string found = FindDropFile(path);
  std::string bytes;
  if (!ReadDropFileBytes(found, bytes, error)) return false;
  if (forced) {
    format = *forced;
  } else if (!DropFormatFromName(found, format) && !DropFormatFromContent(bytes, format)) {
    error = "neither its name nor what it holds tells its format";
    return false;
  }
  if (!ReadDropBytes(format, bytes, info, error)) return false;
  ChooseName(info, choice);
  return true;
}

std::string ComLineOption(const CallerInfo& info) {
  if (!info.Remote) return "local";
  if (info.Stdio) return "--com1=stdio";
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
