// The drop file read once at start: the caller's line and, from memory,
// the door information file.
#include "platform/host/drop_file_option.h"

#include "dropfile/drop_files.h"
#include "platform/dos/standard_error.h"
#include "platform/dos/sysop_log.h"
#include "platform/host/memory_file.h"

bool DropFileLine(const CallerInfo& info, bool utf8, int& com, std::string& line,
                  std::string& error) {
  com = 1;
  if (info.Stdio) {
    line = "stdio";
  } else if (info.Socket) {
    line = "socket:" + std::to_string(info.Handle);
  } else if (info.Handle >= 0) {
    line = "tty:/dev/fd/" + std::to_string(info.Handle);
  } else if (info.ComPort >= 1 && info.ComPort <= 4) {
    com = info.ComPort;
    line = "tty:/dev/ttyS" + std::to_string(info.ComPort - 1);
  } else {
    error = "it names no COM port for this remote caller; give the line with --com1=LINE";
    return false;
  }
  // A serial line carries the door's bytes to a modem: they stay CP437.
  if (utf8 && line.rfind("tty:", 0) != 0) line += ",utf8";
  return true;
}

bool TakeDropFile(MachineOptions& o, const char* doorInformationName, std::string& error) {
  CallerInfo info;
  DropFormat format;
  const std::string where = "quorixtg: --dropfile=" + o.DropFile + ": ";
  if (!ReadCallerFromDropFile(o.DropFile, nullptr,
                              o.RealName ? NameChoice::Real : NameChoice::Alias, info, format,
                              error)) {
    error = where + error;
    return false;
  }
  int given = 0;
  for (int com = 4; com >= 1; --com)
    if (!o.ComLines[com - 1].empty()) given = com;
  SetSysopLogNode(info.Node);
  if (given != 0) {
    // The sysop's line decides: the caller is on it, whatever the drop
    // file says of the line (a BBS may call a caller it bridges "local").
    if (!info.Remote) {
      const std::string note = "the drop file says local play, yet COM" + std::to_string(given) +
                               " has a line (" + o.ComLines[given - 1] +
                               "): the caller on that line plays";
      WriteStandardErrorLine("quorixtg: " + note);
      LogSysopEvent(note);
    }
    info.Remote = true;
    info.ComPort = given;
  } else if (info.Remote) {
    int com = 0;
    std::string line;
    if (!DropFileLine(info, o.Utf8Caller, com, line, error)) {
      error = where + error;
      return false;
    }
    o.ComLines[com - 1] = line;
    info.ComPort = com;
  }
  if (!ServeFileFromMemory(DoorInformationText(info), doorInformationName, error)) {
    error = where + error;
    return false;
  }
  return true;
}
