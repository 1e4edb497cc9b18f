#pragma once
// Reading the drop files that today's BBS software writes and writing the
// door information file the door reads (MVDOORS.DAT), so that the door
// runs unchanged on them. One reader serves the bridge (quorixtg-dropfile)
// and the door's --dropfile.
#include <string>
#include <vector>

enum class DropFormat {
  Door32,      // DOOR32.SYS
  DoorSys,     // DOOR.SYS, the 31-line and the 52-line forms
  DorInfo,     // DORINFOx.DEF (DORINFO1.DEF, DORINFO12.DEF, ...)
  Chain,       // CHAIN.TXT
  CallInfo,    // CALLINFO.BBS
  SfDoors,     // SFDOORS.DAT
  DoorFileSr,  // DOORFILE.SR
  TriBbs,      // TRIBBS.SYS
  PcBoard,     // PCBOARD.SYS, binary
};

// Which of two names the caller goes by where a drop file holds both.
enum class NameChoice { Alias, Real };

// What the door needs of a caller, whichever drop file it came from.
struct CallerInfo {
  std::string Name;  // the name the door shows (the alias where one is given, unless chosen)
  int SecurityLevel = 0;
  int MinutesLeft = 0;
  long Baud = 0;        // the caller's rate; 0 when the drop file gives none
  bool Remote = false;  // a caller on a line (not local play)
  int ComPort = 0;      // serial port 1-4 for a serial caller; 0 otherwise
  bool Socket = false;  // DOOR32.SYS: the caller is on an inherited socket
  long Handle = -1;     // DOOR32.SYS: the socket or serial port's descriptor
  bool Ansi = false;
  bool Stdio = false;      // DOOR32.SYS telnet without a handle: the caller is on stdio
  int Node = 0;            // the BBS's node number, for the sysop's log; 0 when not given
  std::string RealName{};  // as the drop file holds them, in CP437; empty when not given
  std::string Alias{};
};

// A drop file is a few hundred bytes; anything near this is no drop file.
constexpr long MaxDropFileBytes = 65536;

// The drop file's bytes; false with the reason when it cannot be read, is
// no regular file (a FIFO would hang the bridge, a device never ends) or
// is larger than MaxDropFileBytes.
bool ReadDropFileBytes(const std::string& path, std::string& bytes, std::string& error);

// The path of an existing file that path names: path itself, else the one
// entry of its folder whose name matches it without case (DOOR32.SYS finds
// door32.sys). path itself when none does.
std::string FindDropFile(const std::string& path);

// The drop file's lines, split at CR LF, LF or CR, stopping at ^Z.
std::vector<std::string> SplitDropLines(const std::string& bytes);

// The format from the file's name, in any case (door32.sys, DORINFO12.DEF, ...).
bool DropFormatFromName(const std::string& path, DropFormat& format);
// The format from what the file holds, for a name that tells none.
bool DropFormatFromContent(const std::string& bytes, DropFormat& format);
// The short names --format takes ("door32", "doorsys", ...), and back.
bool DropFormatFromWord(const std::string& word, DropFormat& format);
const char* DropFormatWord(DropFormat format);
// The words, as "door32, doorsys, ... or pcboard", for messages.
std::string DropFormatWords();

// Read one text format; false with a clear reason when a line the door
// needs is missing or not what that format holds there.
bool ReadDropFile(DropFormat format, const std::vector<std::string>& lines, CallerInfo& info,
                  std::string& error);
// Read one format from the file's bytes (PCBOARD.SYS is binary).
bool ReadDropBytes(DropFormat format, const std::string& bytes, CallerInfo& info,
                   std::string& error);

// The whole reading that both the bridge and the door do: find the file
// in any case, read it, tell its format (forced when given, else from the
// name, else from the content), read it and choose the name. error is one
// phrase without the path.
bool ReadCallerFromDropFile(const std::string& path, const DropFormat* forced, NameChoice choice,
                            CallerInfo& info, DropFormat& format, std::string& error);

// The name the door shows: the alias unless the real name is chosen, and
// whichever is given when only one is.
void ChooseName(CallerInfo& info, NameChoice choice);

// The 20 lines of the door information file, each ended CR LF.
std::string DoorInformationText(const CallerInfo& info);

// The COM line option for this caller (what --line prints): "local";
// "--com1=socket:N" for a DOOR32.SYS telnet caller; "--com1=stdio" for one
// without a handle; "--com1=tty:/dev/fd/N" for a DOOR32.SYS serial caller,
// whose port the BBS left open at N; and "--comN=tty:/dev/ttyS(N-1)" for a
// caller of the other formats on COMn.
std::string ComLineOption(const CallerInfo& info);

// The rate written for the door: its field holds 16 bits, so rates above
// 65535 become 57600 (the fastest rate that divides the UART's clock and
// fits); a remote caller without a rate gets 38400, since 0 means local play.
long DoorRateFor(const CallerInfo& info);
