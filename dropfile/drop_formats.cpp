// Each drop-file format as the BBS packages that write it lay it out; the
// layouts are those the packages' own documentation gives.
#include <cstdint>

#include "dropfile/drop_fields.h"
#include "dropfile/drop_files.h"

namespace {

bool Need(const std::vector<std::string>& lines, size_t count, const char* what,
          std::string& error) {
  if (lines.size() >= count) return true;
  error = "line " + std::to_string(count) + " (" + what + ") is missing";
  return false;
}

// The node number on a line, 0 when the line gives none: it only names the
// node in the sysop's log.
int NodeAt(const std::vector<std::string>& lines, size_t number) {
  long node = 0;
  const std::string text = TrimBlanks(TextAt(lines, number));
  if (!WholeNumber(text) || !LeadingNumber(text, node) || node < 1 || node > 65535) return 0;
  return int(node);
}

bool Yes(const std::string& text) {
  std::string t = UpperAscii(text);
  return t == "Y" || t == "YES" || t == "TRUE" || t == "1" || t == "-1";
}

// DOOR32.SYS: comm type (0 local, 1 serial, 2 telnet), handle, rate, BBS,
// user number, real name, alias, level, minutes, emulation, node.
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
  // A BBS that bridges the caller through standard input and output writes
  // telnet with handle -1: there is no socket to take.
  bool stdio = commType == 2 && handle == -1;
  if (commType != 0 && handle < 0 && !stdio) {
    error = "line 2 (comm handle) is not a descriptor: " + std::to_string(handle);
    return false;
  }
  SetNames(info, TextAt(lines, 6), TextAt(lines, 7));
  // A serial or socket caller shows as on the first port.
  SetLineAndLimits(info, commType != 0, 1, baud, level, minutes);
  info.Socket = commType == 2 && !stdio;
  info.Stdio = stdio;
  info.Handle = stdio ? -1 : handle;
  info.Ansi = emulation >= 1;
  info.Node = NodeAt(lines, 11);
  return true;
}

// DOOR.SYS: port, rate, ... name (10), level (15), minutes (19), graphics
// (20); the 52-line form adds the alias at line 36.
bool ReadDoorSys(const std::vector<std::string>& lines, CallerInfo& info, std::string& error) {
  long port = 0, baud = 0, level = 0, minutes = 0;
  if (!ComPortAt(lines, 1, port, error) || !NumberAt(lines, 2, "baud rate", baud, error) ||
      !NumberAt(lines, 15, "security level", level, error) ||
      !NumberAt(lines, 19, "minutes remaining", minutes, error))
    return false;
  SetNames(info, TextAt(lines, 10), TextAt(lines, 36));
  SetLineAndLimits(info, port != 0, port, baud, level, minutes);
  info.Ansi = UpperAscii(TextAt(lines, 20)) == "GR";
  info.Node = NodeAt(lines, 4);
  return true;
}

// DORINFOx.DEF: BBS, sysop's names, port (4), "RATE BAUD,N,8,1" (5), 0,
// first and last name (7, 8), city, graphics (10), level, minutes.
bool ReadDorInfo(const std::vector<std::string>& lines, CallerInfo& info, std::string& error) {
  long port = 0, baud = 0, graphics = 0, level = 0, minutes = 0;
  if (!ComPortAt(lines, 4, port, error) || !NumberAt(lines, 5, "baud rate", baud, error) ||
      !NumberAt(lines, 10, "graphics", graphics, error) ||
      !NumberAt(lines, 11, "security level", level, error) ||
      !NumberAt(lines, 12, "minutes remaining", minutes, error))
    return false;
  // A BBS that has one user name writes it as both the first and the last
  // name (ENiGMA½ does): it is one name, not two.
  std::string first = TextAt(lines, 7), last = TextAt(lines, 8);
  bool oneName = last.empty() || last == "NLN" || UpperAscii(last) == UpperAscii(first);
  SetNames(info, oneName ? first : first + " " + last, "");
  SetLineAndLimits(info, port != 0, port, baud, level, minutes);
  info.Ansi = graphics >= 1;
  return true;
}

// CHAIN.TXT (WWIV): user number, alias (2), real name (3), ..., level (11),
// ANSI (14), seconds allowed (16), ..., "KB" or the rate (21), port (22).
bool ReadChain(const std::vector<std::string>& lines, CallerInfo& info, std::string& error) {
  long level = 0, ansi = 0, seconds = 0, port = 0, baud = 0;
  if (!NumberAt(lines, 11, "security level", level, error) ||
      !NumberAt(lines, 14, "ANSI", ansi, error) ||
      !NumberAt(lines, 16, "seconds allowed", seconds, error) || !Need(lines, 21, "rate", error) ||
      !ComPortAt(lines, 22, port, error))
    return false;
  bool local = UpperAscii(TextAt(lines, 21)) == "KB";
  if (!local && !NumberAt(lines, 21, "baud rate or KB", baud, error)) return false;
  SetNames(info, TextAt(lines, 3), TextAt(lines, 2));
  SetLineAndLimits(info, !local, port, baud, level, seconds / 60);
  info.Ansi = ansi == 1;
  return true;
}

// CALLINFO.BBS (Wildcat!): name, rate code (2: 1 300, 2 1200, 0 2400, 3
// 9600, 4 19200, 5 local), city, level (4), minutes (5), COLOR or MONO
// (6), ..., LOCAL or REMOTE (28), the port (29), the port's rate (31).
bool ReadCallInfo(const std::vector<std::string>& lines, CallerInfo& info, std::string& error) {
  long level = 0, minutes = 0, port = 0, code = 0, baud = 0;
  if (!NumberAt(lines, 2, "rate code", code, error) ||
      !NumberAt(lines, 4, "security level", level, error) ||
      !NumberAt(lines, 5, "minutes left", minutes, error) ||
      !Need(lines, 28, "LOCAL or REMOTE", error) || !ComPortAt(lines, 29, port, error))
    return false;
  const long rates[6] = {2400, 300, 1200, 9600, 19200, 0};
  if (!LeadingNumber(TextAt(lines, 31), baud)) baud = code >= 0 && code <= 5 ? rates[code] : 0;
  bool remote = UpperAscii(TextAt(lines, 28)) == "REMOTE";
  SetNames(info, TextAt(lines, 1), "");
  SetLineAndLimits(info, remote, port, baud, level, minutes);
  info.Ansi = UpperAscii(TextAt(lines, 6)) == "COLOR";
  return true;
}

// SFDOORS.DAT (Spitfire): user number, name (2), password, first name,
// rate (5, 0 local), port (6), minutes (7), ..., TRUE for ANSI (10), level (11).
bool ReadSfDoors(const std::vector<std::string>& lines, CallerInfo& info, std::string& error) {
  long baud = 0, port = 0, minutes = 0, level = 0;
  if (!NumberAt(lines, 5, "baud rate", baud, error) || !ComPortAt(lines, 6, port, error) ||
      !NumberAt(lines, 7, "minutes left", minutes, error) ||
      !NumberAt(lines, 11, "security level", level, error))
    return false;
  SetNames(info, TextAt(lines, 2), "");
  SetLineAndLimits(info, baud != 0, port, baud, level, minutes);
  info.Ansi = UpperAscii(TextAt(lines, 10)) == "TRUE";
  return true;
}

// DOORFILE.SR (Solar Realms): name or alias, ANSI (1, 0, -1 unknown), IBM
// characters, page length, rate (5), port (6, 0 local), minutes (7, -1
// unknown), real name (8). It gives no security level.
bool ReadDoorFileSr(const std::vector<std::string>& lines, CallerInfo& info, std::string& error) {
  long ansi = 0, baud = 0, port = 0, minutes = 0;
  if (!NumberAt(lines, 2, "ANSI", ansi, error) || !NumberAt(lines, 5, "baud rate", baud, error) ||
      !ComPortAt(lines, 6, port, error) || !NumberAt(lines, 7, "minutes", minutes, error))
    return false;
  std::string real = TextAt(lines, 8);
  SetNames(info, real.empty() ? TextAt(lines, 1) : real, TextAt(lines, 1));
  // Unknown minutes are none given: the door's own allowance applies.
  SetLineAndLimits(info, port != 0, port, baud, 0, minutes < 0 ? 0 : minutes);
  info.Ansi = ansi == 1;
  return true;
}

// TRIBBS.SYS: user number, name (2), password, level (4), expert, ANSI Y/N
// (6), minutes (7), phone, city, node, port (11, 0 local), rate (12),
// locked rate, ..., BBS, sysop, alias (18).
bool ReadTriBbs(const std::vector<std::string>& lines, CallerInfo& info, std::string& error) {
  long level = 0, minutes = 0, port = 0, baud = 0;
  if (!NumberAt(lines, 4, "security level", level, error) ||
      !NumberAt(lines, 7, "minutes left", minutes, error) || !ComPortAt(lines, 11, port, error) ||
      !NumberAt(lines, 12, "baud rate", baud, error))
    return false;
  SetNames(info, TextAt(lines, 2), TextAt(lines, 18));
  SetLineAndLimits(info, port != 0, port, baud, level, minutes);
  info.Ansi = Yes(TextAt(lines, 6));
  return true;
}

// PCBOARD.SYS: fixed fields of PCBoard 14 and 15. The ones read: graphics
// at 11 (Y, N or 7), the connect rate at 18 (5 characters, "Local" for
// local play), the full name at 84 (25), the minutes left at 109 (16 bits,
// low byte first) and the port at 125 (a byte, or its digit). It gives no
// security level.
bool ReadPcBoard(const std::string& bytes, CallerInfo& info, std::string& error) {
  constexpr size_t Size = 128;
  if (bytes.size() < Size) {
    error = "shorter than the 128 bytes of PCBOARD.SYS: " + std::to_string(bytes.size());
    return false;
  }
  auto byte = [&bytes](size_t at) { return static_cast<uint8_t>(bytes[at]); };
  std::string connect = TrimBlanks(bytes.substr(18, 5));
  long baud = 0;
  bool local = UpperAscii(connect) == "LOCAL";
  if (!local && !LeadingNumber(connect, baud)) {
    error = "the connect rate at byte 18 is neither a number nor Local: \"" + connect + "\"";
    return false;
  }
  long port = byte(125) >= '0' && byte(125) <= '9' ? byte(125) - '0' : byte(125);
  if (port > 4) {
    error = "the COM port at byte 125 is not 0 to 4: " + std::to_string(port);
    return false;
  }
  std::string name = bytes.substr(84, 25);
  for (char& c : name)
    if (c == '\0') c = ' ';
  int16_t minutes = static_cast<int16_t>(byte(109) | (byte(110) << 8));
  SetNames(info, name, "");
  SetLineAndLimits(info, !local && port != 0, port, baud, 0, minutes);
  info.Ansi = bytes[11] == 'Y';
  return true;
}

}  // namespace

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
    case DropFormat::Chain:
      return ReadChain(lines, info, error);
    case DropFormat::CallInfo:
      return ReadCallInfo(lines, info, error);
    case DropFormat::SfDoors:
      return ReadSfDoors(lines, info, error);
    case DropFormat::DoorFileSr:
      return ReadDoorFileSr(lines, info, error);
    case DropFormat::TriBbs:
      return ReadTriBbs(lines, info, error);
    case DropFormat::PcBoard:
      error = "PCBOARD.SYS is binary: it is read from its bytes";
      return false;
  }
  return false;
}

bool ReadDropBytes(DropFormat format, const std::string& bytes, CallerInfo& info,
                   std::string& error) {
  if (format != DropFormat::PcBoard)
    return ReadDropFile(format, SplitDropLines(bytes), info, error);
  info = CallerInfo{};
  return ReadPcBoard(bytes, info, error);
}
