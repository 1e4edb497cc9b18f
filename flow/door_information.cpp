#include "flow/door_information.h"

#include <string>

#include "base/door_state.h"
#include "base/number_text.h"
#include "game/door_files.h"
#include "platform/console/screen.h"
#include "platform/dos/exit.h"
#include "platform/dos/find.h"
#include "platform/dos/sysop_log.h"
#include "serial/port_table.h"

namespace {

constexpr const char* DoorFileNames[4] = {DoorInformationName, "MVMAIN.DAT", "MVMESS.DAT",
                                          "MVFILE.DAT"};
constexpr int DoorFileLines = 20;
constexpr char Square = char(254);

// A rate the 16 bits cannot hold asks for more than the port can do; cutting
// it to its low bits (115200 gives 49664) would open the port at a wrong rate,
// so it becomes the highest rate the field holds.
uint16_t RateFromLine(const ShortText<255>& line) {
  int32_t value = TextToNumber(TrimSpaces(line));
  if (value > 65535) return 65535;
  return static_cast<uint16_t>(value);
}

// A port number beyond one byte would alias another port (260 is COM4), so
// it becomes 0, which the driver refuses as out of range.
uint8_t PortFromLine(const ShortText<255>& line) {
  int32_t value = TextToNumber(TrimSpaces(line));
  if (value < 0 || value > 255) return 0;
  return static_cast<uint8_t>(value);
}

int16_t NumberFromLine(const ShortText<255>& line) {
  return static_cast<int16_t>(TextToNumber(TrimSpaces(line)));
}

bool FlagFromLine(const ShortText<255>& line) {
  return line.View().substr(0, 5).find("TRUE") != std::string_view::npos;
}

// A missing line at the end of a short file reads as empty; a failing read
// of a file that did open ends the program.
ShortText<255> NextDoorLine() {
  ShortText<255> line;
  uint16_t status = 0;
  if (!ReadNextTextLine(DoorInfoFile, line, status) && status != 0) {
    FatalIoStop(status, DoorState.DoorFileName.Str().c_str());
  }
  return line;
}

void ReadDoorLines() {
  for (int lineNumber = 1; lineNumber <= DoorFileLines; ++lineNumber) {
    ShortText<255> line = NextDoorLine();
    switch (lineNumber) {
      case 1:
        DoorState.StatusLineSwitch = NumberFromLine(line);
        break;
      case 2:
        DoorState.UserName = line;
        break;
      case 5:
        DoorState.BaudRate = RateFromLine(line);
        if (DoorState.BaudRate == 0) DoorState.LocalMode = true;
        break;
      case 6:
        DoorState.ComPort = PortFromLine(line);
        break;
      case 10:
        DoorState.AnsiColour = FlagFromLine(line);
        break;
      case 11:
        DoorState.SecurityLevel = NumberFromLine(line);
        break;
      case 14:
        DoorState.MinutesAllowed = NumberFromLine(line);
        break;
      case 19:
        DoorState.UseConnectRate = FlagFromLine(line);
        break;
      case 20:
        DoorState.PortRate = RateFromLine(line);
        break;
      default:
        break;
    }
  }
}

const char* ComErrorText(uint8_t error) {
  switch (error) {
    case 1:
      return " Port number out of range [1..4]!";
    case 2:
      return " Baud rate out of range [50..115200]!";
    case 3:
      return " Word length out of range [5..8]!";
    case 4:
      return " Stop bits out of range [1..2]!";
    case 5:
      return " Invalid parity [N,E,O,1,0]!";
    case 6:
      return " Buffer size invalid [2..32767]!";
    case 7:
      return " Insufficient heap space for buffers!";
    case 8:
      return " UART not responding!";
    case 9:
      return " Program bug - should never happen!";
    default:
      return nullptr;
  }
}

[[noreturn]] void ReportPortFailure() {
  const char* reason = ComErrorText(ComError);
  NoteRunFailure("error: COM" + std::to_string(DoorState.ComPort) +
                 " is not responding:" + (reason ? reason : " the port did not open"));
  ConsoleWriteLine(std::string(1, Square) + " Comm Port Number " +
                   std::to_string(DoorState.ComPort) + " is not responding!");
  ConsoleWriteLine(std::string(1, Square) + " MORVANE Halting!");
  if (reason) ConsoleWriteLine(std::string(1, Square) + reason);
  ExitWithCode(0);
}

}  // namespace

void FindDoorInformationFile() {
  for (const char* name : DoorFileNames) {
    DosSearch search;
    if (DosFindFirst(name, AttrAnyFile, search) == 0) {
      DoorState.DoorFileName = name;
      return;
    }
  }
  DoorState.DoorFileName = DoorFileNames[0];
}

void ReportMissingDoorFile() {
  NoteRunFailure("error: " + DoorState.DoorFileName.Str() + " not found");
  TextColor(7);
  ConsoleWriteLine("MVDOORS.DAT not found!");
  ConsoleWriteLine("Halting!!!");
  ConsoleWriteLine("Local Usage:");
  ConsoleWriteLine(DoorState.UsageLine.Str());
  ExitWithCode(1);
}

uint16_t PickPortRate() {
  return DoorState.UseConnectRate ? DoorState.BaudRate : DoorState.PortRate;
}

bool OpenCallerPort(uint8_t port, int32_t rate) {
  InitPorts();
  if (port >= 1 && port <= 4) {
    PortTable[port].PaceByRts = false;
    PortTable[port].InSize = 4096;
    PortTable[port].OutSize = 2;
  }
  return OpenPort(port, rate, DefaultDataBits, DefaultStopBits, DefaultParity);
}

void ReadDoorInformation() {
  if (ResetTextFile(DoorInfoFile) != 0) {
    if (!DoorState.LocalMode) ReportMissingDoorFile();
    DoorState.UserName = "Local Usage";
    DoorState.SecurityLevel = 10;
    DoorState.MinutesAllowed = 20;
    DoorState.LocalMode = true;
  } else {
    // The host's file decides, whatever the command line asked for.
    DoorState.LocalMode = false;
    ReadDoorLines();
    CloseTextFile(DoorInfoFile);
  }

  DoorState.IsRemote = !DoorState.LocalMode;
  LogCallerStart(DoorState.UserName.Str(), DoorState.IsRemote, DoorState.ComPort,
                 DoorState.BaudRate);
  if (!DoorState.IsRemote) return;

  if (OpenCallerPort(DoorState.ComPort, int32_t(PickPortRate()))) return;
  ReportPortFailure();
}
