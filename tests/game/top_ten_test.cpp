// The top-ten list: reading, showing, the colour question, entering, and
// the two files written after an entry.
#include <gtest/gtest.h>

#include <regex>

#include "base/door_state.h"
#include "game/door_files.h"
#include "game/game_text.h"
#include "game/top_ten.h"
#include "game_fixture.h"
#include "list_file.h"
#include "platform/dos/files.h"
#include "platform/pc/clock.h"

namespace {

const uint8_t Enter = 0x0D;

std::string Entry(int percent, const std::string& name) {
  std::string p = std::to_string(percent);
  std::string dots(30 - name.size(), '.');
  return std::string(3 - p.size(), ' ') + p + "% " + dots + name + "..12-22-26";
}

// A full list of ten, percentages as given, names A, B, C ...
std::vector<std::string> TenEntries(const std::vector<int>& percents) {
  std::vector<std::string> entries;
  for (size_t i = 0; i < percents.size(); ++i) {
    entries.push_back(Entry(percents[i], std::string(1, char('A' + i))));
  }
  return entries;
}

std::vector<std::string> Lines(const std::string& bytes) {
  std::vector<std::string> lines;
  size_t at = 0;
  while (at < bytes.size()) {
    size_t end = bytes.find("\r\n", at);
    if (end == std::string::npos) end = bytes.size();
    lines.push_back(bytes.substr(at, end - at));
    at = end + 2;
  }
  return lines;
}

using TopTen = GameTest;

TEST_F(TopTen, NoFileShowsPlaceholdersAndCreatesAnEmptyFile) {
  ShowTopTen(false);
  std::string expected = "\r\n" + Title + "\r\n" + Heading + "\r\n";
  for (int k = 0; k < 10; ++k) expected += Placeholder + "\r\n";
  expected +=
      "\r\n  You must answer at least 20 questions to\r\n"
      "   be eligible to be a top ten winner!\r\n\r\n"
      "     Do you want ANSI/GRAPHICS? [y/n] \r\n";
  EXPECT_EQ(ScreenOutput, expected);
  EXPECT_TRUE(NodeFileExists("QUORIXTG.TOP"));
  EXPECT_EQ(ReadNodeFile("QUORIXTG.TOP"), "");
  EXPECT_FALSE(DoorState.AnsiColour);
}

struct ReadCase {
  const char* Name;
  std::string File;
  std::vector<std::string> Entries;  // places 1.. as expected; the rest placeholders
  std::vector<int> Percents;
};

TEST_F(TopTen, ReadingTheFile) {
  const std::string longLine(300, '9');
  const ReadCase cases[] = {
      {"four entries",
       ListFile({Entry(90, "A"), Entry(5, "B"), Entry(100, "C"), Entry(75, "D")}),
       {Entry(90, "A"), Entry(5, "B"), Entry(100, "C"), Entry(75, "D")},
       {90, 5, 100, 75}},
      {"not a decimal number counts 0",
       ListFile({"abc% ....X", " 7x% ...Y", "  42", "$4B% ...Z", " $9% ...W"}),
       {"abc% ....X", " 7x% ...Y", "  42", "$4B% ...Z", " $9% ...W"},
       {0, 0, 4, 0, 0}},
      {"twelve entry lines, ten places",
       ListFile(TenEntries({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12})),
       TenEntries({1, 2, 3, 4, 5, 6, 7, 8, 9, 10}),
       {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
      {"a long line is cut to 255", ListFile({longLine}), {longLine.substr(0, 255)}, {999 & 0xFF}},
      {"end-of-file mark",
       ListFile({Entry(50, "A")}) + "\x1a" + Entry(60, "B") + "\r\n",
       {Entry(50, "A")},
       {50}},
      {"only headings", ListFile({}), {}, {}},
  };
  for (const ReadCase& c : cases) {
    SCOPED_TRACE(c.Name);
    WriteNodeFile("QUORIXTG.TOP", c.File);
    ShowTopTen(false);
    for (int k = 1; k <= 10; ++k) {
      const size_t i = size_t(k - 1);
      EXPECT_EQ(TopTenEntries[k].Str(), i < c.Entries.size() ? c.Entries[i] : Placeholder) << k;
      EXPECT_EQ(TopTenPercents[k], i < c.Percents.size() ? c.Percents[i] : 0) << k;
    }
    EXPECT_EQ(ReadNodeFile("QUORIXTG.TOP"), c.File);
    TearDown();
    SetUp();
  }
}

struct ColourCase {
  const char* Name;
  bool Before;
  PromptAnswer Keys;
  bool After;
};

TEST_F(TopTen, ColourQuestion) {
  const ColourCase cases[] = {
      {"y turns colour on", false, Typed('y'), true},
      {"Y turns colour on", false, Typed('Y'), true},
      {"n leaves it off", false, Typed('n'), false},
      {"ENTER leaves it off", false, Typed(Enter), false},
      {"no key for 46 s leaves it off", false, NoAnswer(), false},
      {"a y in the 46th second still counts", false, {{45500, 'y'}}, true},
      {"a y after 46 s comes too late", false, {{46500, 'y'}}, false},
      {"other keys are ignored", false, {{1000, 'x'}, {2000, '1'}, {3000, 'y'}}, true},
      {"n never turns it off", true, Typed('n'), true},
  };
  for (const ColourCase& c : cases) {
    SCOPED_TRACE(c.Name);
    DoorState.AnsiColour = c.Before;
    SetAgentAnswers({c.Keys});
    ShowTopTen(false);
    EXPECT_EQ(DoorState.AnsiColour, c.After);
    TearDown();
    SetUp();
  }
}

TEST_F(TopTen, EntryLayout) {
  struct {
    int Percent;
    std::string Name;
    std::string Expected;
  } cases[] = {
      {75, "Local Usage", " 75% " + std::string(19, '.') + "LOCAL USAGE..12-22-26"},
      {100, "x", "100% " + std::string(29, '.') + "X..12-22-26"},
      {4, "Ann-Marie o'Neil", "  4% " + std::string(14, '.') + "ANN-MARIE O'NEIL..12-22-26"},
      {50, "abcdefghijklmnopqrstuvwxyz0123456789ABCD",
       " 50% .....ABCDEFGHIJKLMNOPQRSTUVWXY..12-22-26"},
      {0, "", "  0% " + std::string(30, '.') + "..12-22-26"},
      // Control bytes cannot reach the list: each shows as "?".
      {60, "a\x1b[2Jb\a\r\nc\x7f\x1a", " 60% " + std::string(18, '.') + "A?[2JB???C??..12-22-26"},
      {60, std::string("n\0m", 3), " 60% " + std::string(27, '.') + "N?M..12-22-26"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    ShortText<255> entry = BuildTopTenEntry(int16_t(c.Percent), ShortText<255>(c.Name));
    EXPECT_EQ(entry.Str(), c.Expected);
  }
  EXPECT_EQ(BuildTopTenEntry(75, "Local Usage").Length, 45);
  UseVirtualClock(0, 2003, 7, 4);
  EXPECT_EQ(DateText().Str(), "07-04-03");
  EXPECT_EQ(ZeroPad2("").Str(), "00");
  EXPECT_EQ(ZeroPad2("123").Str(), "123");
}

struct EnterCase {
  const char* Name;
  std::vector<int> Before;  // percentages in the file, names A, B, ...
  int Right, Wrong;
  bool Enters;
  int Place;  // 1-based place of the new entry when it enters
};

TEST_F(TopTen, EnteringTheList) {
  const std::vector<int> full = {90, 80, 70, 60, 60, 50, 50, 40, 30, 20};
  const EnterCase cases[] = {
      {"15 of 20 is 75", {}, 15, 5, true, 1},
      {"20 of 20 is 100", full, 20, 0, true, 1},
      {"1 of 21 is 4", {}, 1, 20, true, 1},
      {"equal to the lowest stays out", full, 4, 16, false, 0},
      {"one point more enters last", full, 21, 79, true, 10},
      {"below every equal percentage", full, 6, 4, true, 6},
      {"0 percent never enters", {}, 0, 20, false, 0},
  };
  for (const EnterCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string before = c.Before.empty() ? "" : ListFile(TenEntries(c.Before));
    if (!c.Before.empty()) WriteNodeFile("QUORIXTG.TOP", before);
    ShowTopTen(false);
    DoorState.UserName = "New Player";
    DoorState.RightCount = int16_t(c.Right);
    DoorState.WrongCount = int16_t(c.Wrong);
    SetAgentAnswers({Typed(Enter)});
    ScreenOutput.clear();
    EnterTopTen();
    const int percent = c.Right * 100 / (c.Right + c.Wrong);
    const std::string entry = Entry(percent, "NEW PLAYER");
    if (!c.Enters) {
      EXPECT_EQ(ScreenOutput.find("CONGRATULATIONS"), std::string::npos);
      EXPECT_NE(ScreenOutput.find("be eligible to be a top ten winner!"), std::string::npos);
      EXPECT_EQ(ReadNodeFile("QUORIXTG.TOP"), before);
      EXPECT_FALSE(NodeFileExists("QUORIXTG.CLR"));
    } else {
      EXPECT_EQ(
          ScreenOutput.rfind("CONGRATULATIONS... You have entered the TOP TEN WINNERS!\r\n", 0),
          0u);
      EXPECT_NE(ScreenOutput.find("     Press your ENTER key to continue \r\n"), std::string::npos);
      std::vector<std::string> lines = Lines(ReadNodeFile("QUORIXTG.TOP"));
      ASSERT_EQ(lines.size(), 12u);
      EXPECT_EQ(lines[size_t(c.Place) + 1], entry);
      EXPECT_EQ(TopTenEntries[c.Place].Str(), entry);
      for (int k = 2; k <= 10; ++k) EXPECT_LE(TopTenPercents[k], TopTenPercents[k - 1]);
    }
    TearDown();
    SetUp();
  }
}

TEST_F(TopTen, BothFilesAfterAnEntry) {
  ShowTopTen(false);
  DoorState.UserName = "Local Usage";
  DoorState.RightCount = 15;
  DoorState.WrongCount = 5;
  SetAgentAnswers({Typed(Enter)});
  EnterTopTen();
  std::vector<std::string> expected = {Title, Heading, Entry(75, "LOCAL USAGE")};
  for (int k = 0; k < 9; ++k) expected.push_back(Placeholder);
  std::string plain;
  for (const std::string& line : expected) plain += line + "\r\n";
  EXPECT_EQ(ReadNodeFile("QUORIXTG.TOP"), plain);

  const std::string colour = ReadNodeFile("QUORIXTG.CLR");
  const std::regex line("\x1b\\[(3[1-6]);40;1m([^\x1b]*)\x1b\\[0;40m\r\n");
  size_t n = 0;
  for (std::sregex_iterator it(colour.begin(), colour.end(), line), end; it != end; ++it, ++n) {
    ASSERT_LT(n, expected.size());
    EXPECT_EQ((*it)[2].str(), expected[n]);
  }
  EXPECT_EQ(n, 12u);
  size_t total = 0;
  for (std::sregex_iterator it(colour.begin(), colour.end(), line), end; it != end; ++it) {
    total += size_t(it->length());
  }
  EXPECT_EQ(total, colour.size()) << "bytes outside the twelve lines";
  EXPECT_EQ(DoorState.BulletinExt.Str(), ".CLR");
  EXPECT_STREQ(TopTenFile.Name, "QUORIXTG.TOP");
  EXPECT_FALSE(NodeFileExists("QUORIXTG.$TT"));
  EXPECT_FALSE(NodeFileExists("QUORIXTG.$CL"));
}

TEST_F(TopTen, PathFromTheCommandLineUsesTheBulletinName) {
  DoorState.BulletinBase = "DORBUL1";
  DoorState.BulletinPathGiven = true;
  DoorState.BulletinExt = ".BBS";
  BindSharedTextFile(TopTenFile, "DORBUL1.BBS");
  ShowTopTen(false);
  DoorState.UserName = "Someone";
  DoorState.RightCount = 20;
  DoorState.WrongCount = 0;
  SetAgentAnswers({Typed(Enter)});
  EnterTopTen();
  EXPECT_EQ(Lines(ReadNodeFile("DORBUL1.BBS")).at(2), Entry(100, "SOMEONE"));
  EXPECT_TRUE(NodeFileExists("DORBUL1.CLR"));
  EXPECT_FALSE(NodeFileExists("DORBUL1.TOP"));
  EXPECT_FALSE(NodeFileExists("QUORIXTG.TOP"));
}

TEST_F(TopTen, AnEntryAddedByAnotherNodeDuringTheGameIsKept) {
  WriteNodeFile("QUORIXTG.TOP", ListFile({Entry(50, "FIRST")}));
  ShowTopTen(false);
  // Another node enters while this caller plays.
  WriteNodeFile("QUORIXTG.TOP", ListFile({Entry(80, "OTHER NODE"), Entry(50, "FIRST")}));
  DoorState.UserName = "This Node";
  DoorState.RightCount = 13;
  DoorState.WrongCount = 7;
  SetAgentAnswers({Typed(Enter)});
  EnterTopTen();
  std::vector<std::string> lines = Lines(ReadNodeFile("QUORIXTG.TOP"));
  ASSERT_EQ(lines.size(), 12u);
  EXPECT_EQ(lines[2], Entry(80, "OTHER NODE"));
  EXPECT_EQ(lines[3], Entry(65, "THIS NODE"));
  EXPECT_EQ(lines[4], Entry(50, "FIRST"));
}

TEST_F(TopTen, AListFilledByOtherNodesDuringTheGameIsTheOneToBeat) {
  ShowTopTen(false);
  const std::string full = ListFile(TenEntries({95, 95, 95, 95, 95, 95, 95, 95, 95, 95}));
  WriteNodeFile("QUORIXTG.TOP", full);
  DoorState.UserName = "Too Late";
  DoorState.RightCount = 15;
  DoorState.WrongCount = 5;
  SetAgentAnswers({Typed('n')});
  EnterTopTen();
  EXPECT_EQ(ScreenOutput.find("CONGRATULATIONS"), std::string::npos);
  EXPECT_EQ(ReadNodeFile("QUORIXTG.TOP"), full);
}

TEST_F(TopTen, ALockedFileIsNeitherShownNorWiped) {
  const std::string list = ListFile({Entry(90, "KEPT")});
  WriteNodeFile("QUORIXTG.TOP", list);
  // Another program holds the list open in compatibility mode: an open that
  // shares is refused, while a create in compatibility mode would get in.
  uint16_t holder = NoHandle;
  ASSERT_EQ(DosOpen("QUORIXTG.TOP", 0x02, holder), 0);
  DoorState.AnsiColour = false;
  SetAgentAnswers({Typed('y')});
  ShowTopTen(false);
  DosClose(holder);
  EXPECT_EQ(ScreenOutput, "");
  EXPECT_FALSE(DoorState.AnsiColour);
  EXPECT_EQ(ReadNodeFile("QUORIXTG.TOP"), list);
}

}  // namespace
