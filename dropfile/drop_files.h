#pragma once
// Reading the drop files that today's BBS software writes (DOOR32.SYS,
// DOOR.SYS, DORINFO1.DEF) and writing the door information file the door
// reads (MVDOORS.DAT), so that the door runs unchanged on them.
#include <string>
#include <vector>

enum class DropFormat { Door32, DoorSys, DorInfo };

// What the door needs of a caller, whichever drop file it came from.
struct CallerInfo {
  std::string Name;
  int SecurityLevel = 0;
  int MinutesLeft = 0;
  long Baud = 0;        // the caller's rate; 0 when the drop file gives none
  bool Remote = false;  // a caller on a line (not local play)
  int ComPort = 0;      // serial port 1-4 for a serial caller; 0 otherwise
  bool Socket = false;  // DOOR32.SYS: the caller is on an inherited socket
  long Handle = -1;     // DOOR32.SYS: the socket or serial port's descriptor
  bool Ansi = false;
};

// A drop file is a few hundred bytes; anything near this is no drop file.
constexpr long MaxDropFileBytes = 65536;

// The drop file's bytes; false with the reason when it cannot be read, is
// no regular file (a FIFO would hang the bridge, a device never ends) or
// is larger than MaxDropFileBytes.
bool ReadDropFileBytes(const std::string& path, std::string& bytes, std::string& error);

// The drop file's lines, split at CR LF, LF or CR, stopping at ^Z.
std::vector<std::string> SplitDropLines(const std::string& bytes);

// Guess the format from the file's name (door32.sys, door.sys, dorinfo*.def).
bool DropFormatFromName(const std::string& path, DropFormat& format);

// Read one format; false with a clear reason when a line the door needs is
// missing or not what that format holds there.
bool ReadDropFile(DropFormat format, const std::vector<std::string>& lines, CallerInfo& info,
                  std::string& error);

// The 20 lines of the door information file, each ended CR LF.
std::string DoorInformationText(const CallerInfo& info);

// The COM line option for this caller (what --line prints): "local";
// "--com1=socket:N" for a DOOR32.SYS telnet caller; "--com1=tty:/dev/fd/N"
// for a DOOR32.SYS serial caller, whose port the BBS left open at N; and
// "--comN=tty:/dev/ttyS(N-1)" for a DOOR.SYS or DORINFO caller on COMn.
std::string ComLineOption(const CallerInfo& info);

// The rate written for the door: its field holds 16 bits, so rates above
// 65535 become 57600 (the fastest rate that divides the UART's clock and
// fits); a remote caller without a rate gets 38400, since 0 means local play.
long DoorRateFor(const CallerInfo& info);
