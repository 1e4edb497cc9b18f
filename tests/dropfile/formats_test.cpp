// Each drop-file format through the real door (--dropfile), from a fixture
// written as a named BBS package writes it: line ends, code page, node
// numbers above 9, rates above 65535, the file name in another case. The
// caller is a scripted one on COM1 (a --com1 given decides the line), and
// the door shows and logs the caller the file describes, with no door
// information file written.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <string>
#include <vector>

#include "dropfile/drop_files.h"
#include "tests/support/child.h"
#include "tests/support/node_dir.h"

namespace {

std::string Joined(const std::vector<std::string>& lines, const char* end) {
  std::string text;
  for (const std::string& line : lines) text += line + end;
  return text;
}

std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// DOOR.SYS of 52 lines (31 when short), the lines the door reads filled in.
std::string DoorSys(size_t count, const std::string& port, const std::string& rate,
                    const std::string& node, const std::string& name, const std::string& level,
                    const std::string& minutes, const std::string& graphics,
                    const std::string& alias) {
  std::vector<std::string> lines(count, "0");
  lines[0] = port;
  lines[1] = rate;
  lines[2] = "8";
  lines[3] = node;
  lines[4] = rate;
  lines[9] = name;
  lines[10] = "Yorba Linda, CA";
  lines[13] = "X";
  lines[14] = level;
  lines[16] = "12/22/26";
  lines[17] = std::to_string(std::stoi(minutes) * 60);
  lines[18] = minutes;
  lines[19] = graphics;
  if (count > 35) lines[35] = alias;
  return Joined(lines, "\r\n");
}

// PCBOARD.SYS of PCBoard 15: the switches, rates, names, minutes, node and port.
std::string PcBoardSys(const std::string& connect, const std::string& name, int minutes, int node,
                       char port) {
  std::string b = "-1 0 0 0 -1Y ";
  b += "38400" + connect;
  b += std::string("\x01\x00", 2);
  b += std::string("JOSE           ").substr(0, 15);
  b += std::string("XXX         ").substr(0, 12);
  b.append(2 + 2, '\0');
  b += "12:00";
  b.append(2 + 2 + 1 + 5 + 5 + 2 + 2, '\0');
  b += "    ";
  std::string full = name;
  full.resize(25, ' ');
  b += full;
  b += static_cast<char>(minutes & 0xFF);
  b += static_cast<char>(minutes >> 8);
  b += static_cast<char>(node);
  b += "01:00 0  ";
  b.append(4, '\0');
  b += port;
  b += '\x1b';
  b += ' ';
  b += "1";  // PCBoard 14.5: ANSI
  b.resize(128 + 20, '\0');
  return b;
}

struct FormatCase {
  const char* Package;  // who writes it this way
  const char* File;     // its name as that package writes it
  DropFormat Format;
  std::string Bytes;
  const char* Shown;     // the name the door shows by default
  const char* RealName;  // and with --name=real
  int Level, Minutes;
  long Rate;  // as the door opens the port
};

const FormatCase& Case(size_t i);
size_t CaseCount();

TEST(DropFileFormats, EachFormatAsItsPackageWritesIt) {
  for (size_t i = 0; i < CaseCount(); ++i) {
    const FormatCase& c = Case(i);
    SCOPED_TRACE(c.Package);
    DropFormat told;
    ASSERT_TRUE(DropFormatFromContent(c.Bytes, told)) << "from what it holds";
    EXPECT_EQ(told, c.Format) << "from what it holds";
    for (bool real : {false, true}) {
      SCOPED_TRACE(real ? "--name=real" : "default name");
      NodeDir node;
      node.Write(c.File, c.Bytes);
      node.Write("caller.txt",
                 "expect [y/n]\nsend n\nexpect Enter Answer\nscreen first.txt\nsend q\n"
                 "expect Thank you\n");
      std::vector<std::string> args = {"--console=none", "--clock=virtual", "--log=quorixtg.log",
                                       "--dropfile=" + Upper(c.File), "--com1=script:caller.txt"};
      if (real) args.push_back("--name=real");
      RunResult r = RunQuorix(node, args);
      ASSERT_EQ(r.ExitCode, 0) << r.Err << node.Read("quorixtg.log");
      const std::string log = node.Read("quorixtg.log");
      const std::string shown = real ? c.RealName : c.Shown;
      EXPECT_NE(
          log.find("start \"" + shown + "\" COM1 script:caller.txt rate " + std::to_string(c.Rate)),
          std::string::npos)
          << log;
      // Where the format gives the node number, the start event names it.
      if (c.Format == DropFormat::Door32 || c.Format == DropFormat::DoorSys)
        EXPECT_NE(log.find(" node "), std::string::npos) << log;
      const std::string first = node.Read("first.txt");
      EXPECT_NE(first.find("User: " + shown), std::string::npos) << first;
      EXPECT_NE(first.find("Security: " + std::to_string(c.Level) + " "), std::string::npos)
          << first;
      EXPECT_NE(first.find("with " + std::to_string(c.Minutes) + " remaining"), std::string::npos)
          << first;
      EXPECT_FALSE(node.Exists("MVDOORS.DAT")) << "nothing is written in the node folder";
    }
  }
}

// A drop file the door cannot use ends the run before the door starts:
// exit 125, the reason on standard error and as the log's end event, which
// is where a sysop looks when the BBS shows a door's errors to nobody.
TEST(DropFileFormats, ADropFileTheDoorCannotUseIsRefusedInTheLog) {
  const struct {
    const char* File;
    std::string Bytes;
    const char* Says;
  } cases[] = {
      {"missing.sys", "", "--dropfile=missing.sys: No such file or directory"},
      {"door32.sys",
       Joined({"2", "-5", "38400", "BBS", "1", "Ada", "ada", "10", "30", "1", "1"}, "\n"),
       "--dropfile=door32.sys: line 2 (comm handle) is not a descriptor: -5"},
      {"SFDOORS.DAT",
       Joined({"1", "Ada", "", "Ada", "38400", "0", "60", "0", "/", "TRUE", "10"}, "\r\n"),
       "--dropfile=SFDOORS.DAT: it names no COM port for this remote caller"},
      {"notes.txt", "Dear sysop,\nthis is no drop file.\n",
       "--dropfile=notes.txt: neither its name nor what it holds tells its format"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.File);
    NodeDir node;
    if (!c.Bytes.empty()) node.Write(c.File, c.Bytes);
    RunResult r = RunQuorix(
        node, {"--console=none", "--log=quorixtg.log", std::string("--dropfile=") + c.File});
    EXPECT_EQ(r.ExitCode, 125);
    EXPECT_NE(r.Err.find(c.Says), std::string::npos) << r.Err;
    const std::string log = node.Read("quorixtg.log");
    EXPECT_NE(log.find(std::string("end exit 125: error: ") + c.Says), std::string::npos) << log;
  }
}

// A door installed without its helper for the nearest ASCII still plays:
// the letters code page 437 lacks show as "?", and standard error says why.
TEST(DropFileFormats, ANameWithoutTheNearestAsciiHelperShowsQuestionMarks) {
  NodeDir node;
  const std::string alone = node.File("quorixtg");
  std::filesystem::copy_file(QX_BINARY, alone);
  node.Write(
      "door32.sys",
      Joined({"0", "0", "38400", "BBS", "1", "Ada", "\u014ckami", "10", "30", "1", "1"}, "\r\n"));
  node.Write("keys.txt", "expect [y/n]\nsend n\nexpect Enter Answer\nsend q\n");
  ChildStart start;
  start.Dir = node.Path;
  start.Argv = {alone,
                "--console=none",
                "--clock=virtual",
                "--keys=keys.txt",
                "--log=quorixtg.log",
                "--dropfile=door32.sys"};
  start.ErrFile = ".stderr";
  EXPECT_EQ(WaitChild(StartChild(start), 60), 0) << node.Read(".stderr");
  EXPECT_NE(node.Read(".stderr").find("no nearest ASCII"), std::string::npos)
      << node.Read(".stderr");
  const std::string log = node.Read("quorixtg.log");
  EXPECT_NE(log.find("start \"?kami\" local"), std::string::npos) << log;
}

const std::vector<FormatCase>& Cases() {
  static const std::vector<FormatCase> cases = {
      {"ENiGMA\u00bd: DOOR32.SYS, telnet through stdio (handle -1), CR LF, CP437 names, node 12",
       "DOOR32.SYS", DropFormat::Door32,
       Joined({"2", "-1", "57600", "Example BBS", "7",
               "Jos\x82 N\xa3\xa4"
               "ez",
               "jnunez", "30", "546", "1", "12"},
              "\r\n"),
       "jnunez", "Jos\u00e9 N\u00fa\u00f1ez", 30, 546, 57600},
      {"Mystic (Linux): door32.sys, a socket, UTF-8 names, a rate above 65535", "door32.sys",
       DropFormat::Door32,
       Joined({"2", "5", "115200", "Mystic BBS", "1", "Zo\u00eb Coyle", "g00r00", "255", "58", "1",
               "3"},
              "\r\n"),
       "g00r00", "Zo\u00eb Coyle", 255, 58, 57600},
      {"Mystic (Linux): door32.sys, UTF-8 names with letters code page 437 lacks", "door32.sys",
       DropFormat::Door32,
       Joined({"2", "5", "38400", "Mystic BBS", "1", "\u0141ukasz Wr\u00f3bel-\u017bak",
               "\u014ckami", "20", "40", "1", "3"},
              "\r\n"),
       "Okami", "Lukasz Wr\u00f3bel-Zak", 20, 40, 38400},
      {"Synchronet: DOOR.SYS of 52 lines with the alias at line 36, node 12", "DOOR.SYS",
       DropFormat::DoorSys,
       DoorSys(52, "COM1:", "38400", "12", "Rob Swindell", "90", "60", "GR", "Digital Man"),
       "Digital Man", "Rob Swindell", 90, 60, 38400},
      {"GAP (and Synchronet's short form): DOOR.SYS of 31 lines, no alias", "door.sys",
       DropFormat::DoorSys,
       DoorSys(31, "COM2:", "19200", "3", "Grace Hopper", "30", "45", "NG", ""), "Grace Hopper",
       "Grace Hopper", 30, 45, 19200},
      {"ENiGMA\u00bd: DORINFOb.DEF for node 12, the user name as first and last name",
       "DORINFOb.DEF", DropFormat::DorInfo,
       Joined({"Example BBS", "sysop", "sysop", "COM1", "57600", "0", "jnunez", "jnunez",
               "Anywhere", "1", "30", "546", "-1"},
              "\r\n"),
       "jnunez", "jnunez", 30, 546, 57600},
      {"WWIV 5: chain.txt, LF", "chain.txt", DropFormat::Chain,
       Joined({"27",
               "THE EDITOR",
               "Bob Marx",
               "",
               "25",
               "M",
               "100",
               "10/14/26",
               "80",
               "25",
               "255",
               "0",
               "0",
               "1",
               "0",
               "3600",
               "/wwiv/gfiles/",
               "/wwiv/data/",
               "261222.log",
               "bbs.log",
               "38400",
               "1",
               "WWIV BBS",
               "Sysop",
               "64000",
               "0",
               "1079",
               "19",
               "2",
               "2",
               "8N1"},
              "\n"),
       "THE EDITOR", "Bob Marx", 255, 60, 38400},
      {"WWIV 5: callinfo.bbs, LF, the port as a number", "callinfo.bbs", DropFormat::CallInfo,
       Joined({"Bob Marx",
               "3",
               " ",
               "255",
               "60",
               "COLOR",
               "X",
               "27",
               "0",
               "12:00",
               "0",
               "ABCD",
               "0",
               "0",
               "0",
               "0",
               "555-555-5555",
               "12/22/26 00:01",
               "EXPERT",
               "N",
               "12/22/26",
               "190",
               "25",
               "1",
               "0",
               "2",
               "8N1",
               "REMOTE",
               "1",
               "06/26/58",
               "9600"},
              "\n"),
       "Bob Marx", "Bob Marx", 255, 60, 9600},
      {"Synchronet: SFDOORS.DAT", "SFDOORS.DAT", DropFormat::SfDoors,
       Joined({"1",           "Rob Swindell", "",      "Rob",   "38400", "1",   "60",    "36000",
               "/sbbs/exec/", "TRUE",         "90",    "0",     "0",     "120", "36000", "0",
               "FALSE",       "FALSE",        "FALSE", "38400", "TRUE",  "0",   "0",     "12"},
              "\r\n"),
       "Rob Swindell", "Rob Swindell", 90, 60, 38400},
      {"Synchronet: DOORFILE.SR, which gives no security level", "DOORFILE.SR",
       DropFormat::DoorFileSr,
       Joined({"Digital Man", "1", "1", "24", "38400", "1", "60", "Rob Swindell"}, "\r\n"),
       "Digital Man", "Rob Swindell", 0, 60, 38400},
      {"Icy Board: TRIBBS.SYS with the alias at line 18", "TRIBBS.SYS", DropFormat::TriBbs,
       Joined({"1", "John Doe", "SECRET", "255", "N", "Y", "999", "555-1234", "Springfield", "12",
               "1", "57600", "57600", "Y", "Y", "Icy Shadow BBS", "Sysop", "Anonymous"},
              "\r\n"),
       "Anonymous", "John Doe", 255, 999, 57600},
      {"PCBoard 15 layout: PCBOARD.SYS, binary, a CP437 name", "PCBOARD.SYS", DropFormat::PcBoard,
       PcBoardSys("38400", "Jos\x82 Caller", 75, 12, '1'), "Jos\u00e9 Caller", "Jos\u00e9 Caller",
       0, 75, 38400},
  };
  return cases;
}

const FormatCase& Case(size_t i) {
  return Cases()[i];
}
size_t CaseCount() {
  return Cases().size();
}

}  // namespace
