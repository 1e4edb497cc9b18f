// Shared text files: line ends, ^Z, the 128-byte buffer, open failures,
// the open-mode rules, and failures while reading and writing.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <string>
#include <vector>

#include "platform/dos/dos_names.h"
#include "platform/dos/files.h"
#include "platform/dos/system.h"
#include "sharefile/shared_text_file.h"
#include "tests/support/file_faults.h"
#include "tests/support/temp_dir.h"

namespace {

class TextFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    SetDosVersion(5);
    MapDrive('T', dir.Root);
  }
  void TearDown() override {
    CloseAllDosHandles();
    SetDosVersion(5);
  }
  // Binds a text file to T:\name.
  void Bind(SharedTextFile& file, const std::string& name) {
    BindSharedTextFile(file, Text255(("T:\\" + name).c_str()));
  }
  std::vector<std::string> ReadAll(const std::string& data) {
    dir.Write("IN.TXT", data);
    SharedTextFile file;
    Bind(file, "IN.TXT");
    std::vector<std::string> lines;
    EXPECT_EQ(ResetTextFile(file), 0);
    for (int guard = 0; !TextEof(file) && guard < 1000; ++guard) {
      Text255 line;
      EXPECT_EQ(ReadTextLine(file, line), 0);
      lines.push_back(line.Str());
    }
    // ^Z is never passed over: reading on stays at the end.
    Text255 after;
    ReadTextLine(file, after);
    EXPECT_EQ(after.Length, 0);
    EXPECT_TRUE(TextEof(file));
    CloseTextFile(file);
    return lines;
  }
  TempDir dir;
};

TEST_F(TextFiles, LineEndsAndTheEndOfFileMark) {
  std::string longLine(300, 'L');
  std::string across(127, 'a');  // its CR is the buffer's last byte, the LF the next one's first
  struct Case {
    const char* What;
    std::string Data;
    std::vector<std::string> Lines;
  } cases[] = {
      {"CR LF", "ONE\r\nTWO\r\n", {"ONE", "TWO"}},
      {"last line without an end", "ONE\r\nTWO", {"ONE", "TWO"}},
      {"CR alone", "ONE\rTWO\r", {"ONE", "TWO"}},
      {"LF alone, as Linux writes", "ONE\nTWO\n", {"ONE", "TWO"}},
      {"CR LF LF is one line end", "ONE\r\n\nTWO\r\n\n", {"ONE", "TWO"}},
      {"CR LF LF LF: the last LF is an empty line", "ONE\r\n\n\nTWO", {"ONE", "", "TWO"}},
      {"LF LF is an empty line", "ONE\n\nTWO", {"ONE", "", "TWO"}},
      {"LF CR is two line ends", "ONE\n\rTWO", {"ONE", "", "TWO"}},
      {"mixed line ends", "A\r\nB\nC\rD", {"A", "B", "C", "D"}},
      {"CR CR LF is an empty line", "ONE\r\r\nTWO", {"ONE", "", "TWO"}},
      {"^Z in the middle ends the file", "ONE\r\n\x1aTWO\r\n", {"ONE"}},
      {"^Z inside a line",
       "ON\x1a"
       "E\r\nTWO",
       {"ON"}},
      {"empty file", "", {}},
      {"only ^Z", "\x1a", {}},
      {"an over-long line is cut at 255", longLine + "\r\nNEXT", {longLine.substr(0, 255), "NEXT"}},
      {"a line end across the buffer", across + "\r\nZ", {across, "Z"}},
      {"a bare LF as the buffer's last byte", across + "\nZ", {across, "Z"}},
      {"bytes above 127 pass unchanged", "\x80\xff\x01\r\n", {"\x80\xff\x01"}},
  };
  for (const Case& c : cases) EXPECT_EQ(ReadAll(c.Data), c.Lines) << c.What;
}

TEST_F(TextFiles, ALongFileWithoutLineEndsStaysInBounds) {
  std::string data;
  for (int i = 0; i < 5000; ++i) data += char('a' + i % 26);
  std::vector<std::string> lines = ReadAll(data);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], data.substr(0, 255));
}

// The line rules read straight off a whole string, with no buffer: the
// buffered reader must give the same lines wherever the 128-byte
// boundaries fall.
std::vector<std::string> LinesOfWholeText(const std::string& data) {
  std::vector<std::string> lines;
  size_t at = 0;
  while (at < data.size() && data[at] != '\x1a') {
    std::string line;
    while (at < data.size() && data[at] != '\r' && data[at] != '\n' && data[at] != '\x1a') {
      if (line.size() < 255) line += data[at];
      ++at;
    }
    if (at < data.size() && data[at] == '\r') {
      ++at;
      if (at < data.size() && data[at] == '\n') {
        ++at;
        if (at < data.size() && data[at] == '\n') ++at;
      }
    } else if (at < data.size() && data[at] == '\n') {
      ++at;
    }
    lines.push_back(line);
  }
  return lines;
}

TEST_F(TextFiles, BufferBoundariesChangeNoLine) {
  const char alphabet[] = {'\r', '\n', '\x1a', 'a', 'b', '\0', '\xff'};
  uint32_t seed = 12345;
  auto next = [&seed] {
    seed = seed * 1103515245u + 12345u;
    return seed >> 16;
  };
  for (int round = 0; round < 200; ++round) {
    std::string data;
    size_t length = next() % 700;
    for (size_t i = 0; i < length; ++i) {
      // Mostly text, with line ends and now and then a ^Z.
      uint32_t pick = next() % 100;
      data += pick < 70 ? alphabet[3 + pick % 4] : pick < 98 ? alphabet[pick % 2] : alphabet[2];
    }
    EXPECT_EQ(ReadAll(data), LinesOfWholeText(data)) << "round " << round;
  }
}

TEST_F(TextFiles, WrittenTextWaitsInTheBufferUntilClose) {
  SharedTextFile file;
  Bind(file, "OUT.TXT");
  ASSERT_EQ(RewriteTextFile(file), 0);
  EXPECT_EQ(WriteText(file, "QUORIX TRIVIA"), 0);
  EXPECT_EQ(WriteLineEnd(file), 0);
  EXPECT_EQ(dir.Read("OUT.TXT"), "") << "shorter than 128 bytes: nothing on the disk yet";
  EXPECT_EQ(CloseTextFile(file), 0);
  EXPECT_EQ(dir.Read("OUT.TXT"), "QUORIX TRIVIA\r\n");

  ASSERT_EQ(RewriteTextFile(file), 0);
  std::string big(200, 'x');
  WriteText(file, Text255(big));
  WriteText(file, Text255(big));
  EXPECT_EQ(dir.Read("OUT.TXT").size(), 384u) << "full buffers go out as they fill";
  EXPECT_EQ(CloseTextFile(file), 0);
  EXPECT_EQ(dir.Read("OUT.TXT"), big + big) << "creating an existing file empties it first";
}

TEST_F(TextFiles, OpeningAMissingFile) {
  SharedTextFile file;
  Bind(file, "NONE.TXT");
  OpenMode = 0x40;
  EXPECT_EQ(ResetTextFile(file), DosFileNotFound);
  EXPECT_EQ(file.Mode, TextFileMode::Closed);
  EXPECT_EQ(file.Handle, NoHandle);
  EXPECT_EQ(LastOpenError, DosFileNotFound);
  EXPECT_EQ(OpenMode, 0x02);
  EXPECT_TRUE(TextEof(file));
  Text255 line;
  EXPECT_NE(ReadTextLine(file, line), 0) << "a closed file reads nothing";

  Bind(file, "NODIR\\OUT.TXT");
  EXPECT_EQ(RewriteTextFile(file), DosPathNotFound);
  EXPECT_EQ(file.Mode, TextFileMode::Closed);
  dir.Write("THERE.TXT", "A\r\n");
  Bind(file, "THERE.TXT");
  EXPECT_EQ(ResetTextFile(file), 0);
  EXPECT_EQ(LastOpenError, 0) << "every open starts it again";
  EXPECT_EQ(OpenMode, 0x02);
}

TEST_F(TextFiles, SetOpenModeFollowsTheDosVersion) {
  struct Case {
    uint8_t Version;
    OpenRule Rule;
    uint8_t Mode;
  } cases[] = {
      {2, ReadDenyWrite, 0x00}, {2, ReadDenyNone, 0x00}, {2, ReadWriteCompatible, 0x02},
      {3, ReadDenyWrite, 0x20}, {3, ReadDenyNone, 0x40}, {3, ReadWriteCompatible, 0x02},
      {5, ReadDenyWrite, 0x20}, {5, ReadDenyNone, 0x40}, {5, ReadWriteCompatible, 0x02},
  };
  for (const Case& c : cases) {
    SetDosVersion(c.Version);
    OpenMode = 0xFF;
    SetOpenMode(c.Rule);
    EXPECT_EQ(OpenMode, c.Mode) << "DOS " << int(c.Version) << " rule " << int(c.Rule);
  }
}

TEST_F(TextFiles, ReadersShareAndAWriterKeepsThemOut) {
  dir.Write("TOP.TXT", "LINE\r\n");
  SharedTextFile a, b, writer;
  Bind(a, "TOP.TXT");
  Bind(b, "top.txt");
  Bind(writer, "TOP.TXT");
  EXPECT_EQ(ResetTextFile(a), 0);
  EXPECT_EQ(ResetTextFile(b), 0) << "two readers at once";
  CloseTextFile(a);
  CloseTextFile(b);
  ASSERT_EQ(RewriteTextFile(writer), 0);
  EXPECT_EQ(ResetTextFile(a), DosAccessDenied) << "a file being written is refused";
  CloseTextFile(writer);
  EXPECT_EQ(ResetTextFile(a), 0);
}

TEST_F(TextFiles, BindingCutsLongNamesAndClosesAnOpenFile) {
  SharedTextFile file;
  std::string name(100, 'N');
  BindSharedTextFile(file, Text255(name));
  EXPECT_EQ(std::string(file.Name), name.substr(0, 64));
  EXPECT_EQ(file.Handle, NoHandle);
  EXPECT_EQ(file.BufSize, TextBufferSize);

  Bind(file, "KEPT.TXT");
  ASSERT_EQ(RewriteTextFile(file), 0);
  WriteText(file, "KEPT");
  Bind(file, "OTHER.TXT");
  EXPECT_EQ(dir.Read("KEPT.TXT"), "KEPT") << "the open file was closed, its text written";
  EXPECT_EQ(file.Mode, TextFileMode::Closed);
}

TEST_F(TextFiles, AFailedReadEndsTheInputAndIsReported) {
  dir.Write("IN.TXT", std::string(300, 'r'));
  SharedTextFile file;
  Bind(file, "IN.TXT");
  ASSERT_EQ(ResetTextFile(file), 0);
  // The handle is taken away under the file: the next fill fails.
  DosClose(file.Handle);
  Text255 line;
  EXPECT_EQ(ReadTextLine(file, line), DosInvalidHandle);
  EXPECT_TRUE(TextEof(file));
  EXPECT_EQ(ReadTextLine(file, line), DosInvalidHandle);
  EXPECT_EQ(line.Length, 0);
}

// A read that fails is no end of the file: the lines before it come, then
// the failure with its DOS error, and the line asked for is left alone.
TEST_F(TextFiles, ReadNextTextLineTellsAFailedReadFromTheEnd) {
  std::string data;
  for (int i = 0; i < 40; ++i) data += "LINE " + std::to_string(i) + "\n";
  dir.Write("IN.TXT", data);
  for (int failing : {1, 2, 3}) {
    SCOPED_TRACE("read " + std::to_string(failing) + " fails");
    FileFaults faults;
    faults.Add({FileCall::Read, "IN.TXT", failing});
    SharedTextFile file;
    Bind(file, "IN.TXT");
    ASSERT_EQ(ResetTextFile(file), 0);
    Text255 line("KEPT");
    uint16_t status = 0;
    int read = 0;
    while (read <= 1000 && ReadNextTextLine(file, line, status)) ++read;
    EXPECT_EQ(status, DosReadFault);
    EXPECT_LT(read, 40);
    EXPECT_GE(read, (failing - 1) * 128 / 8);
    CloseTextFile(file);
  }
  // Without a fault the end is the end: status 0, the line untouched.
  SharedTextFile file;
  Bind(file, "IN.TXT");
  ASSERT_EQ(ResetTextFile(file), 0);
  Text255 line;
  uint16_t status = 1;
  int read = 0;
  while (read <= 1000 && ReadNextTextLine(file, line, status)) ++read;
  EXPECT_EQ(read, 40);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(line.Str(), "LINE 39");
  CloseTextFile(file);
}

// A file-size limit stands in for a full disk.
[[noreturn]] void WriteOnAFullDisk() {
  rlimit limit{200, 200};
  setrlimit(RLIMIT_FSIZE, &limit);
  SharedTextFile file;
  BindSharedTextFile(file, "T:\\FULL.TXT");
  if (RewriteTextFile(file) != 0) std::_Exit(2);
  for (int i = 0; i < 3; ++i) WriteText(file, Text255(std::string(100, 'f')));
  std::_Exit(CloseTextFile(file) == DosWriteFault ? 0 : 1);
}

TEST_F(TextFiles, ATornWriteIsReportedAtClose) {
  EXPECT_EXIT(WriteOnAFullDisk(), ::testing::ExitedWithCode(0), "");
}

}  // namespace
