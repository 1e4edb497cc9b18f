#include "dropfile/drop_files.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/files.h"

namespace {

std::string Lines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

// Sample drop files written from the published layouts.
const std::string kDoor32Telnet = Lines(
    {"2", "7", "38400", "Example BBS 1.0", "12", "Ada Lovelace", "Countess", "50", "45", "1", "3"});
const std::string kDoor32Local =
    Lines({"0", "0", "0", "Example BBS 1.0", "1", "Sysop Person", "", "255", "120", "0", "1"});

std::string DoorSys(const std::string& port, const std::string& baud, const std::string& graphics) {
  std::vector<std::string> lines(52, "");
  lines[0] = port;
  lines[1] = baud;
  lines[2] = "8";
  lines[3] = "2";
  lines[4] = "19200";
  lines[9] = "Grace Hopper";
  lines[13] = "SECRET-PASSWORD";
  lines[14] = "30";
  lines[17] = "3600";
  lines[18] = "60";
  lines[19] = graphics;
  return Lines(lines);
}

const std::string kDorInfo = Lines({"Example BBS", "Sys", "Op", "COM2", "14400 BAUD,N,8,1", "0",
                                    "ALAN", "TURING", "Wilmslow", "1", "20", "33", "-1"});

struct DropCase {
  const char* name;
  DropFormat format;
  std::string bytes;
  CallerInfo expected;
};

TEST(DropFiles, ReadsEachFormat) {
  const DropCase cases[] = {
      {"door32 telnet",
       DropFormat::Door32,
       kDoor32Telnet,
       {"Countess", 50, 45, 38400, true, 1, true, 7, true}},
      {"door32 local, no alias",
       DropFormat::Door32,
       kDoor32Local,
       {"Sysop Person", 255, 120, 0, false, 0, false, 0, false}},
      {"door.sys remote",
       DropFormat::DoorSys,
       DoorSys("COM1:", "2400", "GR"),
       {"Grace Hopper", 30, 60, 2400, true, 1, false, -1, true}},
      {"door.sys local",
       DropFormat::DoorSys,
       DoorSys("COM0:", "0", "NG"),
       {"Grace Hopper", 30, 60, 0, false, 0, false, -1, false}},
      {"dorinfo",
       DropFormat::DorInfo,
       kDorInfo,
       {"ALAN TURING", 20, 33, 14400, true, 2, false, -1, true}},
  };
  for (const DropCase& c : cases) {
    SCOPED_TRACE(c.name);
    CallerInfo info;
    std::string error;
    ASSERT_TRUE(ReadDropFile(c.format, SplitDropLines(c.bytes), info, error)) << error;
    EXPECT_EQ(info.Name, c.expected.Name);
    EXPECT_EQ(info.SecurityLevel, c.expected.SecurityLevel);
    EXPECT_EQ(info.MinutesLeft, c.expected.MinutesLeft);
    EXPECT_EQ(info.Baud, c.expected.Baud);
    EXPECT_EQ(info.Remote, c.expected.Remote);
    EXPECT_EQ(info.ComPort, c.expected.ComPort);
    EXPECT_EQ(info.Socket, c.expected.Socket);
    if (c.expected.Socket) {
      EXPECT_EQ(info.Handle, c.expected.Handle);
    }
    EXPECT_EQ(info.Ansi, c.expected.Ansi);
  }
}

TEST(DropFiles, RefusesFilesWithoutWhatTheDoorNeeds) {
  const struct {
    const char* name;
    DropFormat format;
    std::string bytes;
    const char* says;
  } cases[] = {
      {"empty door32", DropFormat::Door32, "", "line 1 (comm type) is missing"},
      {"door32 cut short", DropFormat::Door32, Lines({"2", "7", "38400"}), "line 8"},
      {"door32 bad comm type", DropFormat::Door32,
       Lines({"9", "7", "38400", "x", "1", "a", "b", "1", "1", "1", "1"}), "comm type"},
      {"door.sys bad port", DropFormat::DoorSys, DoorSys("LPT1", "2400", "GR"), "COM port"},
      {"door.sys COM5", DropFormat::DoorSys, DoorSys("COM5:", "2400", "GR"), "not COM0 to COM4"},
      {"dorinfo COM99", DropFormat::DorInfo,
       Lines({"B", "S", "O", "COM99", "2400", "0", "A", "B", "C", "1", "10", "3"}),
       "not COM0 to COM4"},
      {"door32 negative socket", DropFormat::Door32,
       Lines({"2", "-5", "38400", "x", "1", "a", "b", "1", "1", "1", "1"}),
       "line 2 (comm handle) is not a descriptor: -5"},
      {"door32 negative serial handle", DropFormat::Door32,
       Lines({"1", "-1", "38400", "x", "1", "a", "b", "1", "1", "1", "1"}), "comm handle"},
      {"dorinfo junk level", DropFormat::DorInfo,
       Lines({"B", "S", "O", "COM1", "2400", "0", "A", "B", "C", "1", "high", "3"}),
       "line 11 (security level) is not a number"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CallerInfo info;
    std::string error;
    EXPECT_FALSE(ReadDropFile(c.format, SplitDropLines(c.bytes), info, error));
    EXPECT_NE(error.find(c.says), std::string::npos) << error;
  }
}

// Names as the door shows them: UTF-8 becomes CP437 (its accents kept,
// other letters their nearest ASCII); a name already in CP437 stays.
TEST(DropFiles, NamesBecomeCodePage437) {
  const struct {
    const char* written;
    const char* door;
  } names[] = {
      {"Jos\xc3\xa9", "Jos\x82"},                   // UTF-8 é is CP437 82h
      {"\xc5\x81ukasz \xc3\x96z", "Lukasz \x99z"},  // Ł has no CP437 form; Ö has
      {"Jos\x82", "Jos\x82"},                       // a CP437 name from an older BBS
      {"Plain Name", "Plain Name"},
  };
  for (const auto& n : names) {
    SCOPED_TRACE(n.written);
    for (DropFormat format : {DropFormat::Door32, DropFormat::DoorSys}) {
      std::string bytes =
          format == DropFormat::Door32
              ? Lines({"2", "7", "38400", "BBS", "12", n.written, "", "50", "45", "1", "3"})
              : DoorSys("COM1:", "2400", "GR");
      if (format == DropFormat::DoorSys) bytes.replace(bytes.find("Grace Hopper"), 12, n.written);
      CallerInfo info;
      std::string error;
      ASSERT_TRUE(ReadDropFile(format, SplitDropLines(bytes), info, error)) << error;
      EXPECT_EQ(info.Name, n.door);
    }
  }
}

TEST(DropFiles, TheLineOptionForEachCaller) {
  const struct {
    const char* name;
    DropFormat format;
    std::string bytes;
    const char* line;
  } cases[] = {
      {"door32 telnet", DropFormat::Door32, kDoor32Telnet, "--com1=socket:7"},
      {"door32 serial: the port the BBS left open", DropFormat::Door32,
       Lines({"1", "5", "19200", "BBS", "12", "Ada", "", "50", "45", "1", "3"}),
       "--com1=tty:/dev/fd/5"},
      {"door32 local", DropFormat::Door32, kDoor32Local, "local"},
      {"door32 telnet bridged through stdio, handle -1", DropFormat::Door32,
       Lines({"2", "-1", "38400", "ENiGMA 0.0.14", "12", "Ada", "ada", "50", "45", "1", "3"}),
       "--com1=stdio"},
      {"door.sys COM1", DropFormat::DoorSys, DoorSys("COM1:", "2400", "GR"),
       "--com1=tty:/dev/ttyS0"},
      {"dorinfo COM2", DropFormat::DorInfo, kDorInfo, "--com2=tty:/dev/ttyS1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CallerInfo info;
    std::string error;
    ASSERT_TRUE(ReadDropFile(c.format, SplitDropLines(c.bytes), info, error)) << error;
    EXPECT_EQ(ComLineOption(info), c.line);
  }
}

TEST(DropFiles, LineEndsAndEndOfFileMark) {
  EXPECT_EQ(SplitDropLines("a\r\nb\nc\rd"), (std::vector<std::string>{"a", "b", "c", "d"}));
  EXPECT_EQ(SplitDropLines("a\r\n\x1A"
                           "b\r\n"),
            (std::vector<std::string>{"a"}));
  EXPECT_EQ(SplitDropLines("a\r\n\r\n"), (std::vector<std::string>{"a", ""}));
}

TEST(DropFiles, DoorInformationLinesAreWhatTheDoorReads) {
  CallerInfo info{"Ada\rLovelace", 50, 45, 115200, true, 1, true, 7, true};
  std::vector<std::string> lines = SplitDropLines(DoorInformationText(info));
  ASSERT_EQ(lines.size(), 20u);
  EXPECT_EQ(lines[0], "0");
  EXPECT_EQ(lines[1], "Ada Lovelace");  // a CR in the name must not split the line
  EXPECT_EQ(lines[4], "57600");         // 115200 does not fit the door's 16-bit rate
  EXPECT_EQ(lines[5], "1");
  EXPECT_EQ(lines[9], "TRUE");
  EXPECT_EQ(lines[10], "50");
  EXPECT_EQ(lines[13], "45");
  EXPECT_EQ(lines[18], "TRUE");
  EXPECT_EQ(lines[19], "57600");

  info.Baud = 0;  // a remote caller with no rate must not turn into local play
  EXPECT_EQ(DoorRateFor(info), 38400);
  info.Remote = false;
  EXPECT_EQ(DoorRateFor(info), 0);
}

TEST(DropFiles, FormatFromName) {
  const struct {
    const char* Path;
    DropFormat Format;
  } names[] = {
      {"/bbs/node1/door32.sys", DropFormat::Door32},
      {"DOOR.SYS", DropFormat::DoorSys},
      {"node/DORINFO3.DEF", DropFormat::DorInfo},
      {"dorinfo12.def", DropFormat::DorInfo},
      {"chain.txt", DropFormat::Chain},
      {"CallInfo.Bbs", DropFormat::CallInfo},
      {"SFDOORS.DAT", DropFormat::SfDoors},
      {"doorfile.sr", DropFormat::DoorFileSr},
      {"TRIBBS.SYS", DropFormat::TriBbs},
      {"pcboard.sys", DropFormat::PcBoard},
  };
  for (const auto& n : names) {
    DropFormat f;
    ASSERT_TRUE(DropFormatFromName(n.Path, f)) << n.Path;
    EXPECT_EQ(f, n.Format) << n.Path;
  }
  DropFormat f;
  EXPECT_FALSE(DropFormatFromName("USERINFO.DAT", f));
  EXPECT_FALSE(DropFormatFromName("DORINFO.DEF", f));
}

// The real tool: writes MVDOORS.DAT whole, never copies the password, and
// prints the line option for a socket caller.
TEST(DropFileTool, WritesTheDoorFileAndTheLineOption) {
  char dirTemplate[] = "/tmp/qx-dropfile-XXXXXX";
  ASSERT_NE(mkdtemp(dirTemplate), nullptr);
  std::string dir = dirTemplate;
  {
    std::ofstream(dir + "/door32.sys", std::ios::binary) << kDoor32Telnet;
    std::ofstream(dir + "/DOOR.SYS", std::ios::binary) << DoorSys("COM1:", "2400", "GR");
  }
  std::string tool = QX_DROPFILE_TOOL;
  std::string cmd = "cd " + dir + " && " + tool + " --line door32.sys > line.txt";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  EXPECT_EQ(Slurp(dir + "/line.txt"), "--com1=socket:7\n");
  EXPECT_EQ(SplitDropLines(Slurp(dir + "/MVDOORS.DAT"))[1], "Countess");

  cmd = "cd " + dir + " && " + tool + " DOOR.SYS out.dat";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  std::string written = Slurp(dir + "/out.dat");
  EXPECT_EQ(written.find("SECRET"), std::string::npos);
  EXPECT_EQ(SplitDropLines(written)[4], "2400");

  std::ofstream(dir + "/notes.txt", std::ios::binary) << "Dear sysop,\r\nthis is no drop file.\r\n";
  cmd = "cd " + dir + " && " + tool + " notes.txt 2> err.txt";
  EXPECT_NE(std::system(cmd.c_str()), 0);
  EXPECT_NE(Slurp(dir + "/err.txt").find("neither its name nor what it holds tells its format"),
            std::string::npos)
      << Slurp(dir + "/err.txt");
  std::system(("rm -rf " + dir).c_str());
}

// What a killed run left as MVDOORS.DAT.tmp, or a link planted there,
// neither stops the tool nor is written through: the door file is made new
// beside it and put in place.
TEST(DropFileTool, ALeftoverOrPlantedTemporaryNeitherBlocksNorRedirects) {
  const struct {
    const char* Name;
    const char* LinkTo;  // nullptr: a plain file left behind
  } cases[] = {
      {"a file a killed run left", nullptr},
      {"a link to a file the user may write", "victim"},
      {"a link to nothing", "nothing"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    char dirTemplate[] = "/tmp/qx-dropfile-XXXXXX";
    ASSERT_NE(mkdtemp(dirTemplate), nullptr);
    std::string dir = dirTemplate;
    std::ofstream(dir + "/DOOR.SYS", std::ios::binary) << DoorSys("COM1:", "2400", "GR");
    std::ofstream(dir + "/victim", std::ios::binary) << "precious";
    const std::string temporary = dir + "/MVDOORS.DAT.tmp";
    if (c.LinkTo)
      ASSERT_EQ(symlink((dir + "/" + c.LinkTo).c_str(), temporary.c_str()), 0);
    else
      std::ofstream(temporary, std::ios::binary) << "half a door file";
    std::string cmd = "cd " + dir + " && " + std::string(QX_DROPFILE_TOOL) + " DOOR.SYS";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    EXPECT_EQ(SplitDropLines(Slurp(dir + "/MVDOORS.DAT"))[4], "2400");
    struct stat st;
    ASSERT_EQ(lstat((dir + "/MVDOORS.DAT").c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(Slurp(dir + "/victim"), "precious");
    EXPECT_NE(access((dir + "/nothing").c_str(), F_OK), 0);
    EXPECT_NE(lstat(temporary.c_str(), &st), 0) << "the temporary file is left";
    std::system(("rm -rf " + dir).c_str());
  }
}

// An output that is a FIFO (or a device such as /dev/null) is written into
// and stays what it is.
TEST(DropFileTool, AnOutputThatIsNoPlainFileStaysWhatItIs) {
  char dirTemplate[] = "/tmp/qx-dropfile-XXXXXX";
  ASSERT_NE(mkdtemp(dirTemplate), nullptr);
  std::string dir = dirTemplate;
  std::ofstream(dir + "/door32.sys", std::ios::binary) << kDoor32Telnet;
  ASSERT_EQ(mkfifo((dir + "/fifo").c_str(), 0600), 0);
  const std::string tool = "timeout 20 " + std::string(QX_DROPFILE_TOOL);
  const std::string cmd = "cd " + dir + " && { timeout 20 cat fifo >got.txt & } && " + tool +
                          " door32.sys fifo; s=$?; wait; exit $s";
  EXPECT_EQ(std::system(cmd.c_str()), 0);
  struct stat st;
  ASSERT_EQ(lstat((dir + "/fifo").c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
  EXPECT_EQ(SplitDropLines(Slurp(dir + "/got.txt"))[1], "Countess");
  EXPECT_NE(access((dir + "/fifo.tmp").c_str(), F_OK), 0);
  std::system(("rm -rf " + dir).c_str());
}

// What is no drop file is refused at once, with the old MVDOORS.DAT kept:
// a FIFO (no writer: reading it would wait for ever), a device that never
// ends, a file far too large, a directory.
TEST(DropFileTool, RefusesWhatIsNoDropFile) {
  char dirTemplate[] = "/tmp/qx-dropfile-XXXXXX";
  ASSERT_NE(mkdtemp(dirTemplate), nullptr);
  std::string dir = dirTemplate;
  ASSERT_EQ(mkfifo((dir + "/fifo").c_str(), 0600), 0);
  std::ofstream(dir + "/big.sys", std::ios::binary) << kDoor32Telnet << std::string(70000, ' ');
  std::ofstream(dir + "/MVDOORS.DAT", std::ios::binary) << "old";
  std::system(("mkdir " + dir + "/dir.sys").c_str());
  const struct {
    const char* file;
    const char* says;
  } cases[] = {
      {"fifo", "fifo: not a regular file"},
      {"/dev/zero", "/dev/zero: not a regular file"},
      {"big.sys", "big.sys: larger than 64 KiB"},
      {"dir.sys", "dir.sys: not a regular file"},
      {"missing.sys", "missing.sys: No such file or directory"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    std::string cmd = "cd " + dir + " && timeout 20 " + std::string(QX_DROPFILE_TOOL) +
                      " --format=door32 " + c.file + " 2> err.txt";
    int status = std::system(cmd.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_NE(Slurp(dir + "/err.txt").find(c.says), std::string::npos) << Slurp(dir + "/err.txt");
    EXPECT_EQ(Slurp(dir + "/MVDOORS.DAT"), "old");
  }
  std::system(("rm -rf " + dir).c_str());
}

}  // namespace
