// The question tool: source to records and back, its errors with their
// lines, the checks of a record file, and the program itself.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

#include "tests/tools/tool_dir.h"
#include "tools/question_source.h"

namespace {

const char* const Sample =
    "# two questions\n"
    "Q Which planet is known\n"
    "Q as the Red Planet?\n"
    "1 Venus\n"
    "2 Mars\n"
    "3 Jupiter\n"
    "4 Saturn\n"
    "A 2\n"
    "\n"
    "\n"
    "Q Café, π and ╔═╗ in one line   \r\n"
    "# a comment inside a question\r\n"
    "3 three\r\n"
    "1 \\xE9 and \\x5Cx41\r\n"
    "2  two with a leading blank\\x20\r\n"
    "4 ;four\r\n"
    "A 4\r\n"
    "\n"
    "Q \\skipped line\n"
    "Q ;empty line\n"
    "1 a\n2 b\n3 c\n4 d\nA 1\n";

std::string Bytes(const std::vector<QuestionRecord>& records) {
  return std::string(reinterpret_cast<const char*>(records.data()),
                     records.size() * QuestionRecordSize);
}

std::string Text(const QuestionText60& t) {
  return std::string(reinterpret_cast<const char*>(t.Chars), t.Length);
}
std::string Text(const QuestionText30& t) {
  return std::string(reinterpret_cast<const char*>(t.Chars), t.Length);
}

TEST(QuestionSource, RecordsFromSource) {
  std::vector<QuestionRecord> records;
  std::vector<QuestionProblem> problems;
  ASSERT_TRUE(ParseQuestionSource(Sample, records, problems)) << problems[0].What;
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(Text(records[0].QuestionLines[0]), "Which planet is known");
  EXPECT_EQ(Text(records[0].QuestionLines[1]), "as the Red Planet?");
  EXPECT_EQ(Text(records[0].Answers[1]), "Mars");
  EXPECT_EQ(records[0].CorrectKey, '2');
  // CP437: é 82h, π E3h, ╔ C9h, ═ CDh, ╗ BBh; trailing blanks dropped.
  EXPECT_EQ(Text(records[1].QuestionLines[0]), "Caf\x82, \xe3 and \xc9\xcd\xbb in one line");
  EXPECT_EQ(Text(records[1].QuestionLines[1]), "\\");
  EXPECT_EQ(Text(records[1].Answers[0]), "\xe9 and \\x41");
  EXPECT_EQ(Text(records[1].Answers[1]), " two with a leading blank ");
  EXPECT_EQ(Text(records[1].Answers[3]), ";four");
  EXPECT_EQ(records[1].CorrectKey, '4');
  EXPECT_EQ(Text(records[2].QuestionLines[0]), "\\skipped line");
  EXPECT_EQ(Text(records[2].QuestionLines[1]), ";empty line");
  // Bytes after each text are zero.
  const uint8_t* raw = reinterpret_cast<const uint8_t*>(&records[0]);
  for (int i = 1 + 21; i < 61; ++i) EXPECT_EQ(raw[i], 0) << i;
}

TEST(QuestionSource, DumpBuildsBackToTheSameBytes) {
  std::vector<QuestionRecord> records, again;
  std::vector<QuestionProblem> problems;
  ASSERT_TRUE(ParseQuestionSource(Sample, records, problems));
  std::string dump;
  for (const QuestionRecord& r : records) dump += FormatQuestionRecord(r) + "\n";
  ASSERT_TRUE(ParseQuestionSource(dump, again, problems)) << problems[0].Line << problems[0].What;
  EXPECT_EQ(Bytes(again), Bytes(records));
  EXPECT_EQ(FormatQuestionRecord(records[0]),
            "Q Which planet is known\nQ as the Red Planet?\n1 Venus\n2 Mars\n3 Jupiter\n4 "
            "Saturn\nA 2\n");
}

// The bytes a text may hold: all but the control bytes.
std::vector<uint8_t> PrintingBytes() {
  std::vector<uint8_t> bytes;
  for (int b = 0; b < 256; ++b) {
    if (b >= 0x20 && b != 0x7F) bytes.push_back(uint8_t(b));
  }
  return bytes;
}

TEST(QuestionSource, EveryFullFieldAndEveryByteSurvivesTheRoundTrip) {
  // Texts of full length made of every printing byte value in turn.
  const std::vector<uint8_t> printing = PrintingBytes();
  std::vector<QuestionRecord> records;
  for (size_t start = 0; start < printing.size(); start += 7) {
    QuestionRecord r;
    std::memset(&r, 0, sizeof r);
    size_t b = start;
    for (QuestionText60& line : r.QuestionLines) {
      line.Length = 60;
      for (uint8_t& c : line.Chars) c = printing[b++ % printing.size()];
    }
    for (QuestionText30& answer : r.Answers) {
      answer.Length = 30;
      for (uint8_t& c : answer.Chars) c = printing[b++ % printing.size()];
    }
    r.CorrectKey = uint8_t('1' + start % 4);
    records.push_back(r);
  }
  std::string dump;
  for (const QuestionRecord& r : records) dump += FormatQuestionRecord(r) + "\n";
  std::vector<QuestionRecord> again;
  std::vector<QuestionProblem> problems;
  ASSERT_TRUE(ParseQuestionSource(dump, again, problems))
      << problems[0].Line << ": " << problems[0].What;
  EXPECT_EQ(Bytes(again), Bytes(records));
}

std::string Repeat(const std::string& text, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += text;
  return out;
}

struct ErrorCase {
  const char* Name;
  std::string Source;
  int Line;
  const char* What;  // part of the message
};

TEST(QuestionSource, ErrorsWithTheirLines) {
  const std::string ok = "1 a\n2 b\n3 c\n4 d\nA 1\n";
  const ErrorCase cases[] = {
      {"question line too long", "Q " + std::string(61, 'x') + "\n" + ok, 1, "61 characters"},
      {"60 accented letters fit, 61 do not",
       "Q " + Repeat("\xc3\xa9", 60) + "\nQ " + Repeat("\xc3\xa9", 61) + "\n" + ok, 2,
       "61 characters"},
      {"answer too long", "Q x\n1 " + std::string(31, 'a') + "\n2 b\n3 c\n4 d\nA 1\n", 2,
       "at most 30"},
      {"no CP437 form", "Q x\n1 a\n2 b\n3 \xe2\x82\xac euro\n4 d\nA 1\n", 4, "code page 437"},
      {"malformed UTF-8", "Q x\n1 a\n2 \xff\n3 c\n4 d\nA 1\n", 3, "not UTF-8"},
      {"correct answer 5", "Q x\n" + ok.substr(0, 16) + "A 5\n", 6, "1, 2, 3 or 4"},
      {"correct answer missing", "Q x\n" + ok.substr(0, 16), 1, "no A line"},
      {"answer missing", "Q x\n1 a\n2 b\n4 d\nA 1\n", 1, "no answer 3"},
      {"question missing", "\n\n" + ok, 3, "no Q line"},
      {"third Q line", "Q x\nQ y\nQ z\n" + ok, 3, "at most two Q lines"},
      {"answer twice", "Q x\n1 a\n1 b\n2 b\n3 c\n4 d\nA 1\n", 3, "answer 1 given twice"},
      {"unknown line", "Q x\nB b\n" + ok, 2, "starts with Q"},
      {"no blank after the kind", "Qx\n" + ok, 1, "starts with Q"},
      {"nothing at all", "# only a comment\n", 1, "no questions"},
  };
  for (const ErrorCase& c : cases) {
    SCOPED_TRACE(c.Name);
    std::vector<QuestionRecord> records;
    std::vector<QuestionProblem> problems;
    EXPECT_FALSE(ParseQuestionSource(c.Source, records, problems));
    EXPECT_TRUE(records.empty());
    ASSERT_FALSE(problems.empty());
    EXPECT_EQ(problems[0].Line, c.Line);
    EXPECT_NE(problems[0].What.find(c.What), std::string::npos) << problems[0].What;
  }
}

TEST(QuestionSource, EveryErrorIsReported) {
  const std::string source =
      "Q " + std::string(70, 'x') + "\n1 a\n2 b\n3 c\n4 d\nA 9\n\nQ y\n1 a\n2 b\n3 c\n4 d\n";
  std::vector<QuestionRecord> records;
  std::vector<QuestionProblem> problems;
  EXPECT_FALSE(ParseQuestionSource(source, records, problems));
  ASSERT_EQ(problems.size(), 3u);
  EXPECT_EQ(problems[0].Line, 1);
  EXPECT_EQ(problems[1].Line, 6);
  EXPECT_EQ(problems[2].Line, 8);
}

struct CheckCase {
  const char* Name;
  int Field;  // byte offset to change in record 1, or -1
  uint8_t Value;
  size_t Extra;  // bytes after the last record
  std::vector<std::string> Found;
};

TEST(QuestionFileCheck, BadRecordsAreReported) {
  std::vector<QuestionRecord> records;
  std::vector<QuestionProblem> problems;
  ASSERT_TRUE(ParseQuestionSource(Sample, records, problems));
  const CheckCase cases[] = {
      {"sound", -1, 0, 0, {}},
      {"question line length past its field", 61, 61, 0, {"question line 2 has length 61"}},
      {"answer length past its field", 215, 255, 0, {"answer 4 has length 255"}},
      {"correct key 0", 246, 0, 0, {"correct key \\x00 is not 1-4"}},
      {"correct key 5", 246, '5', 0, {"correct key \\x35"}},
      {"control byte in an answer",
       153 + 3,
       0x1B,
       0,
       {"answer 2 holds the control byte \\x1B at character 3"}},
      {"control byte in a question line",
       1,
       0x07,
       0,
       {"question line 1 holds the control byte \\x07 at character 1"}},
      {"partial last record", -1, 0, 100, {"partial record of 100 bytes"}},
      {"two faults", 246, 'x', 1, {"correct key \\x78", "partial record of 1 bytes"}},
  };
  for (const CheckCase& c : cases) {
    SCOPED_TRACE(c.Name);
    std::string bytes = Bytes(records);
    if (c.Field >= 0) bytes[QuestionRecordSize + size_t(c.Field)] = char(c.Value);
    bytes += std::string(c.Extra, 'z');
    std::vector<QuestionProblem> found = CheckQuestionFile(bytes);
    ASSERT_EQ(found.size(), c.Found.size());
    for (size_t i = 0; i < found.size(); ++i) {
      EXPECT_NE(found[i].What.find(c.Found[i]), std::string::npos) << found[i].What;
    }
    if (c.Field >= 0) {
      EXPECT_EQ(found[0].Line, 1);
    }
  }
  EXPECT_EQ(CheckQuestionFile("").size(), 1u);
}

TEST(QuestionSource, ControlCharactersAreErrorsAtTheirColumn) {
  struct Case {
    const char* Name;
    std::string AnswerLine;  // line 2 of the source
    int Column;              // in characters
    const char* What;
  };
  const Case cases[] = {
      {"glyph of CR", "1 Do re mi \u266a", 12, "\u266a is the control byte 0Dh"},
      {"counted in characters, not bytes", "1 \u00e9\u00e9\u00e9\u263a", 6,
       "\u263a is the control byte 01h"},
      {"bullet", "1 \u2022", 3, "\u2022 is the control byte 07h"},
      {"arrow", "1 x\u2190", 4, "\u2190 is the control byte 1Bh"},
      {"house", "1 \u2302", 3, "\u2302 is the control byte 7Fh"},
      {"escape", "1 ab\\x1B[2J", 5, "\\x1B is the control byte 1Bh"},
      {"tab inside a text", "1 a\tb", 4, "a control character is the control byte 09h"},
      {"no CP437 form", "1 \u00e9\u00e9\u20ac", 5, "\u20ac has no code page 437 form"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    std::vector<QuestionRecord> records;
    std::vector<QuestionProblem> problems;
    EXPECT_FALSE(
        ParseQuestionSource("Q x\n" + c.AnswerLine + "\n2 b\n3 c\n4 d\nA 1\n", records, problems));
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems[0].Line, 2);
    EXPECT_EQ(problems[0].Column, c.Column);
    EXPECT_NE(problems[0].What.find(c.What), std::string::npos) << problems[0].What;
  }
}

TEST(QuestionSource, ByteOrderMarkAtTheStartIsSkipped) {
  std::vector<QuestionRecord> plain, marked;
  std::vector<QuestionProblem> problems;
  ASSERT_TRUE(ParseQuestionSource(Sample, plain, problems));
  ASSERT_TRUE(ParseQuestionSource(std::string("\xEF\xBB\xBF") + Sample, marked, problems))
      << problems[0].What;
  EXPECT_EQ(Bytes(marked), Bytes(plain));
  ASSERT_TRUE(ParseQuestionSource("\xEF\xBB\xBFQ x\n1 a\xe2\x99\xaa\n2 b\n3 c\n4 d\nA 1\n", marked,
                                  problems) == false);
  EXPECT_EQ(problems[0].Column, 4);
}

TEST(QuestionSource, EmptyTextsAreWarnings) {
  const std::string source =
      "Q ;\nQ \\\n1 a\n2\n3 \\x20\n4 d\nA 1\n\n"
      "Q x\n1 a\n2 b\n3 c\n4 d\nA 1\n";
  std::vector<QuestionRecord> records;
  std::vector<QuestionProblem> problems, warnings;
  ASSERT_TRUE(ParseQuestionSource(source, records, problems, warnings));
  EXPECT_EQ(records.size(), 2u);
  ASSERT_EQ(warnings.size(), 3u);
  EXPECT_EQ(warnings[0].Line, 1);
  EXPECT_EQ(warnings[0].What, "warning: the question shows no text");
  EXPECT_EQ(warnings[1].Line, 4);
  EXPECT_EQ(warnings[1].What, "warning: answer 2 is empty");
  EXPECT_EQ(warnings[2].Line, 5);
  EXPECT_EQ(warnings[2].What, "warning: answer 3 is empty");
  // The same from the record file.
  EXPECT_EQ(EmptyTexts(records[0]).size(), 3u);
  EXPECT_TRUE(EmptyTexts(records[1]).empty());
}

TEST(QuestionFileCheck, RecordsPastTheDoorsSixteenBitCount) {
  const std::pair<long, long> played[] = {{1, 1},     {32767, 32767}, {32768, 32768}, {40000, 0},
                                          {65536, 0}, {65537, 1},     {70000, 4464},  {98305, 0}};
  for (const auto& [count, plays] : played) EXPECT_EQ(PlayedQuestionRecords(count), plays) << count;

  std::vector<QuestionRecord> one;
  std::vector<QuestionProblem> problems;
  ASSERT_TRUE(ParseQuestionSource("Q x\n1 a\n2 b\n3 c\n4 d\nA 1\n", one, problems));
  const std::string record = Bytes(one);
  const std::pair<int, const char*> files[] = {
      {32768, nullptr},
      {40000, "40000 records: the door keeps their count in 16 bits and plays none of them"},
      {70000, "70000 records: the door keeps their count in 16 bits and plays only the first 4464"},
      {65537, "65537 records: the door keeps their count in 16 bits and plays only the first"},
  };
  for (const auto& [count, what] : files) {
    SCOPED_TRACE(count);
    const std::vector<QuestionProblem> found = CheckQuestionFile(Repeat(record, count));
    if (!what) {
      EXPECT_TRUE(found.empty());
      continue;
    }
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].What, what);
  }
  // The build refuses a source past the bound.
  std::vector<QuestionRecord> records;
  EXPECT_FALSE(
      ParseQuestionSource(Repeat("Q x\n1 a\n2 b\n3 c\n4 d\nA 1\n\n", 32768), records, problems));
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_EQ(problems[0].What, "32768 questions: the door plays at most 32767");
}

// The program itself, on files in a directory of its own.
using QuestionTool = ToolDir;

TEST_F(QuestionTool, BuildDumpBuildGivesTheSameFile) {
  Write("q.txt", Sample);
  ASSERT_EQ(Run("build q.txt -o Q.DAT"), 0) << Read("err.txt");
  EXPECT_EQ(Read("Q.DAT").size(), 3u * QuestionRecordSize);
  ASSERT_EQ(Run("dump Q.DAT"), 0);
  std::filesystem::rename(Dir + "/out.txt", Dir + "/dump.txt");
  ASSERT_EQ(Run("build dump.txt -o AGAIN.DAT"), 0) << Read("err.txt");
  EXPECT_EQ(Read("AGAIN.DAT"), Read("Q.DAT"));
  EXPECT_EQ(Run("check Q.DAT"), 0);
}

TEST_F(QuestionTool, ErrorsNameSourceAndLineAndWriteNothing) {
  Write("bad.txt", "Q x\n1 a\n2 b\n3 c\n4 d\nA 7\n\nQ " + std::string(80, 'y') +
                       "\n1 a\n2 b\n3 c\n4 d\nA 1\n");
  EXPECT_EQ(Run("build bad.txt -o Q.DAT"), 1);
  EXPECT_EQ(Read("err.txt"),
            "bad.txt:6: the correct answer must be 1, 2, 3 or 4\n"
            "bad.txt:8: question line is 80 characters long, at most 60 fit\n");
  EXPECT_FALSE(std::filesystem::exists(Dir + "/Q.DAT"));
  EXPECT_EQ(Run("build missing.txt -o Q.DAT"), 1);
  EXPECT_NE(Read("err.txt").find("missing.txt"), std::string::npos);
}

TEST_F(QuestionTool, ColumnsAndWarningsInTheOutput) {
  Write("bad.txt", "Q x\n1 a\n2 Caf\u00e9 \u266a\n3 c\n4 d\nA 1\n");
  EXPECT_EQ(Run("build bad.txt -o Q.DAT"), 1);
  EXPECT_EQ(Read("err.txt"),
            "bad.txt:3:8: \u266a is the control byte 0Dh, which the door would send to callers as "
            "it is\n");
  Write("empty.txt", "\xEF\xBB\xBFQ x\n1 a\n2\n3 c\n4 d\nA 1\n");
  EXPECT_EQ(Run("build empty.txt -o Q.DAT"), 0);
  EXPECT_EQ(Read("err.txt"), "empty.txt:3: warning: answer 2 is empty\n");
  EXPECT_EQ(Run("check Q.DAT"), 0);
  EXPECT_EQ(Read("err.txt"), "Q.DAT: record 0: warning: answer 2 is empty\n");
  EXPECT_EQ(Read("out.txt"), "Q.DAT: 1 records, all sound\n");
}

TEST_F(QuestionTool, ForeignFilesNeitherCrashDumpNorCheck) {
  std::mt19937 random(12345);
  std::string bytes(QuestionRecordSize * 20 + 13, '\0');
  for (char& b : bytes) b = char(random() & 0xFF);
  Write("NOISE.DAT", bytes);
  EXPECT_EQ(Run("dump NOISE.DAT"), 0);
  EXPECT_FALSE(Read("out.txt").empty());
  EXPECT_EQ(Run("check NOISE.DAT"), 1);
  EXPECT_NE(Read("err.txt").find("partial record of 13 bytes"), std::string::npos);
  Write("EMPTY.DAT", "");
  EXPECT_EQ(Run("dump EMPTY.DAT"), 0);
  EXPECT_EQ(Run("check EMPTY.DAT"), 1);
}

// What is no file to read gives a message, never an endless read or a
// crash: a directory, a device without end.
TEST_F(QuestionTool, InputsThatAreNoFileAreRefused) {
  std::filesystem::create_directory(Dir + "/folder");
  const std::pair<const char*, const char*> cases[] = {
      {"check folder", "folder: a directory, not a file\n"},
      {"import folder", "folder: a directory, not a file\n"},
      {"dump /dev/zero", "/dev/zero: larger than 64 MiB, more than a question file or set holds\n"},
      {"import /dev/zero -o set.txt",
       "/dev/zero: larger than 64 MiB, more than a question file or set holds\n"},
      {"build missing.txt -o Q.DAT", "missing.txt: cannot be read\n"},
  };
  for (const auto& [args, said] : cases) {
    SCOPED_TRACE(args);
    EXPECT_EQ(Run(args), 1);
    EXPECT_EQ(Read("err.txt"), said);
  }
  EXPECT_FALSE(std::filesystem::exists(Dir + "/set.txt"));
  // A set through a pipe is read as a file is.
  Write("set.csv", "question,correct,wrong1,wrong2,wrong3\nWhat?,a,b,c,d\n");
  EXPECT_EQ(Shell("cat set.csv | " + Tool + " import /dev/stdin --seed=1 >out.txt 2>err.txt"), 0);
  EXPECT_NE(Read("out.txt").find("Q What?"), std::string::npos);
}

// An output that is a device or a FIFO is written into, never replaced by
// a plain file (as root, -o /dev/null would otherwise replace the device).
TEST_F(QuestionTool, AnOutputThatIsNoPlainFileStaysWhatItIs) {
  Write("set.csv", "question,correct,wrong1,wrong2,wrong3\nWhat?,a,b,c,d\n");
  ASSERT_EQ(mkfifo((Dir + "/fifo").c_str(), 0600), 0);
  EXPECT_EQ(Shell("{ timeout 10 cat fifo >got.txt & } && " + Tool +
                  " import set.csv --seed=1 -o fifo 2>err.txt; s=$?; wait; exit $s"),
            0);
  EXPECT_TRUE(std::filesystem::is_fifo(Dir + "/fifo"));
  EXPECT_FALSE(std::filesystem::exists(Dir + "/fifo.tmp"));
  EXPECT_NE(Read("got.txt").find("Q What?"), std::string::npos);
}

// A link planted at the temporary name neither redirects the write nor
// blocks it: the file it points to stays as it was.
TEST_F(QuestionTool, ALinkAtTheTemporaryNameIsNeverWrittenThrough) {
  Write("set.csv", "question,correct,wrong1,wrong2,wrong3\nWhat?,a,b,c,d\n");
  Write("victim.txt", "keep me");
  std::filesystem::create_symlink(Dir + "/victim.txt", Dir + "/out.txt.tmp");
  EXPECT_EQ(Run("import set.csv --seed=1 -o out.txt"), 0) << Read("err.txt");
  EXPECT_EQ(Read("victim.txt"), "keep me");
  EXPECT_NE(Read("out.txt").find("Q What?"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(Dir + "/out.txt.tmp"));
}

TEST_F(QuestionTool, UsageOnBadArguments) {
  for (const char* args : {"", "build q.txt", "frobnicate x", "dump", "check a b"}) {
    SCOPED_TRACE(args);
    EXPECT_EQ(Run(args), 2);
    EXPECT_NE(Read("err.txt").find("usage: quorixtg-questions"), std::string::npos);
  }
}

}  // namespace
