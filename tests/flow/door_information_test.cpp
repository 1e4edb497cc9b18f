#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "base/door_state.h"
#include "flow/door_information.h"
#include "game/door_files.h"
#include "node_fixture.h"
#include "platform/console/screen.h"
#include "platform/console/screen_text.h"
#include "platform/dos/exit.h"

namespace {

// The 20 lines of a door file with the fields the door reads; the rest empty.
std::string DoorFile(const char* status, const char* name, const char* baud, const char* port,
                     const char* ansi, const char* level, const char* minutes,
                     const char* useConnect = "", const char* portRate = "") {
  return DosLines({status, name, "", "",      baud, port, "", "", "",         ansi,
                   level,  "",   "", minutes, "",   "",   "", "", useConnect, portRate});
}

// The same lines each ended CR LF LF, as some editors and transfers leave
// them.
std::string WithLfAfterEachLine(const std::string& lines) {
  std::string out;
  for (char ch : lines) {
    out += ch;
    if (ch == '\n') out += '\n';
  }
  return out;
}

void ReadFile() {
  FindDoorInformationFile();
  BindSharedTextFile(DoorInfoFile, DoorState.DoorFileName);
  ReadDoorInformation();
}

TEST(FindDoorInformationFile, TakesTheFirstNameFound) {
  const struct {
    std::vector<const char*> Present;
    const char* Found;
  } cases[] = {
      {{}, "MVDOORS.DAT"},
      {{"MVMESS.DAT"}, "MVMESS.DAT"},
      {{"MVMAIN.DAT", "MVDOORS.DAT"}, "MVDOORS.DAT"},
      {{"MVFILE.DAT", "MVMAIN.DAT"}, "MVMAIN.DAT"},
      {{"mvfile.dat"}, "MVFILE.DAT"},
  };
  for (const auto& c : cases) {
    NodeFixture node;
    for (const char* name : c.Present) node.Write(name, "x\r\n");
    FindDoorInformationFile();
    EXPECT_EQ(DoorState.DoorFileName.Str(), c.Found);
  }
}

// Door files for a local caller (rate 0), so that no port is opened.
struct LocalFileCase {
  const char* Name;
  std::string Bytes;
  int16_t Status;
  const char* User;
  bool Ansi;
  int16_t Level;
  int16_t Minutes;
};

const LocalFileCase LocalFileCases[] = {
    {"two lines", DosLines({"0", "JOHN DOE"}), 0, "JOHN DOE", false, 0, 0},
    {"every field", DoorFile("-1", "Ann", "0", "1", "TRUE", "50", "45"), -1, "Ann", true, 50, 45},
    {"name keeps trailing spaces", DoorFile("0", " Bob  ", "0", "1", "", "", ""), 0, " Bob  ",
     false, 0, 0},
    {"space then TRUE", DoorFile("0", "A", "0", "1", " TRUE", "", ""), 0, "A", true, 0, 0},
    {"small letters true", DoorFile("0", "A", "0", "1", "true", "", ""), 0, "A", false, 0, 0},
    {"TRUE after fifth character", DoorFile("0", "A", "0", "1", "    xTRUE", "", ""), 0, "A", false,
     0, 0},
    {"numbers between spaces", DoorFile("  3 ", "A", " 0 ", "1", "", " 20 ", "  60  "), 3, "A",
     false, 20, 60},
    {"rate with a word is 0: local", DoorFile("0", "A", "2400 baud", "1", "", "5", "7"), 0, "A",
     false, 5, 7},
    {"low 16 bits of a level", DoorFile("0", "A", "0", "1", "", "65546", ""), 0, "A", false, 10, 0},
    {"no line ends, ^Z ends the data", std::string("0\r\nZed\r\n\x1a\r\n0\r\n"), 0, "Zed", false, 0,
     0},
    {"LF-less CR lines", std::string("7\rCR Only\r"), 7, "CR Only", false, 0, 0},
};

TEST(ReadDoorInformation, LocalCallerFiles) {
  for (const LocalFileCase& c : LocalFileCases) {
    NodeFixture node;
    node.Write("MVDOORS.DAT", c.Bytes);
    ReadFile();
    EXPECT_TRUE(DoorState.LocalMode) << c.Name;
    EXPECT_FALSE(DoorState.IsRemote) << c.Name;
    EXPECT_EQ(DoorState.StatusLineSwitch, c.Status) << c.Name;
    EXPECT_EQ(DoorState.UserName.Str(), c.User) << c.Name;
    EXPECT_EQ(DoorState.AnsiColour, c.Ansi) << c.Name;
    EXPECT_EQ(DoorState.SecurityLevel, c.Level) << c.Name;
    EXPECT_EQ(DoorState.MinutesAllowed, c.Minutes) << c.Name;
    EXPECT_EQ(DoorState.BaudRate, 0) << c.Name;
  }
}

TEST(ReadDoorInformation, MissingFileWithLocalPlayGivesTheDefaults) {
  NodeFixture node;
  DoorState.LocalMode = true;
  ReadFile();
  EXPECT_EQ(DoorState.UserName.Str(), "Local Usage");
  EXPECT_EQ(DoorState.SecurityLevel, 10);
  EXPECT_EQ(DoorState.MinutesAllowed, 20);
  EXPECT_TRUE(DoorState.LocalMode);
  EXPECT_FALSE(DoorState.IsRemote);
  EXPECT_EQ(DoorState.StatusLineSwitch, 0);
  EXPECT_FALSE(DoorState.AnsiColour);
}

TEST(ReadDoorInformation, FileOverridesTheLocalSwitch) {
  NodeFixture node;
  node.Write("MVDOORS.DAT", DoorFile("0", "A", "0", "1", "", "", ""));
  DoorState.LocalMode = true;
  ReadFile();
  EXPECT_EQ(DoorState.UserName.Str(), "A");
}

// Ends of the program show what they left on the screen and in DoorState
// through a step that runs last in the exit chain.
void PrintStateAtExit() {
  std::fprintf(stderr, "baud=%u port=%u rate=%u\n%s", unsigned(DoorState.BaudRate),
               unsigned(DoorState.ComPort), unsigned(PickPortRate()), ScreenText().c_str());
}

TEST(ReportMissingDoorFileDeathTest, FourLinesAndCodeOne) {
  NodeFixture node;
  DoorState.UsageLine = "QUORIXTG /L /P C:\\MV\\DISPLAY\\DORBUL1";
  ExitChain = PrintStateAtExit;
  EXPECT_EXIT(ReadFile(), testing::ExitedWithCode(1),
              "MVDOORS.DAT not found!\nHalting!!!\nLocal Usage:\n"
              "QUORIXTG /L /P C:.MV.DISPLAY.DORBUL1\n");
}

// A remote caller whose port does not open: the failure lines, code 0.
struct PortFailureCase {
  const char* Name;
  std::string Bytes;
  const char* Expected;  // a pattern of stderr
};

const PortFailureCase PortFailureCases[] = {
    {"port 0", DoorFile("0", "A", "2400", "0", "", "", "", "TRUE"),
     "baud=2400 port=0 rate=2400\n.* Comm Port Number 0 is not responding!\n"
     "[^ ]+ MORVANE Halting!\n[^ ]+ Port number out of range \\[1\\.\\.4\\]!"},
    {"port 5", DoorFile("0", "A", "2400", "5", "", "", "", "TRUE"),
     "port=5 .*Port number out of range"},
    {"port beyond a byte does not alias COM4",
     DoorFile("0", "A", "2400", "260", "", "", "", "TRUE"), "port=0 .*Port number out of range"},
    {"rate from line 20 empty", DoorFile("0", "A", "2400", "1", "", "", "", "FALSE", ""),
     "rate=0\n.*Baud rate out of range \\[50\\.\\.115200\\]!"},
    {"nothing answers at COM2", DoorFile("0", "A", "2400", "2", "", "", "", "TRUE"),
     "port=2 .*Comm Port Number 2 is not responding!\n.*MORVANE Halting!\n.* UART not responding!"},
    {"hexadecimal rate", DoorFile("0", "A", "$960", "0", "", "", "", "TRUE"), "baud=2400 "},
    {"rate between spaces", DoorFile("0", "A", " 2400 ", "0", "", "", "", "TRUE"), "baud=2400 "},
    {"rate above 16 bits", DoorFile("0", "A", "115200", "0", "", "", "", "FALSE", "115200"),
     "baud=65535 port=0 rate=65535"},
    {"local switch has no effect", DoorFile("0", "A", "9600", "0", "", "", "", "TRUE"),
     "baud=9600 "},
    {"CR LF LF line ends shift no field",
     WithLfAfterEachLine(DoorFile("0", "A", "2400", "0", "", "", "", "TRUE")),
     "baud=2400 port=0 rate=2400\n"},
};

TEST(ReadDoorInformationDeathTest, PortFailures) {
  for (const PortFailureCase& c : PortFailureCases) {
    NodeFixture node;
    node.Write("MVDOORS.DAT", c.Bytes);
    DoorState.LocalMode = true;
    ExitChain = PrintStateAtExit;
    EXPECT_EXIT(ReadFile(), testing::ExitedWithCode(0), c.Expected) << c.Name;
  }
}

}  // namespace
