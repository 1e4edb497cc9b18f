#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/door_state.h"
#include "flow/run_door.h"
#include "game/question_loop.h"
#include "node_fixture.h"
#include "platform/console/screen.h"
#include "platform/console/screen_text.h"
#include "platform/dos/exit.h"
#include "platform/dos/params.h"
#include "platform/pc/checkpoint.h"
#include "platform/pc/clock.h"

namespace {

std::string Tapped;
void TapByte(uint8_t ch) {
  Tapped += char(ch);
}

std::vector<std::string> CrLfLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2) {
    lines.push_back(text.substr(start, end - start));
  }
  return lines;
}

TEST(ShowBanner, EightFramedLinesOf47) {
  NodeFixture node;
  Tapped.clear();
  SetScreenTap(TapByte);
  ShowBanner();
  SetScreenTap(nullptr);
  std::vector<std::string> lines = CrLfLines(Tapped);
  ASSERT_EQ(lines.size(), 8u);
  for (const std::string& line : lines) {
    ASSERT_EQ(line.size(), 47u) << line;
    if (&line != &lines.front() && &line != &lines.back()) {
      EXPECT_EQ(uint8_t(line.front()), 186);
      EXPECT_EQ(uint8_t(line.back()), 186);
    }
  }
  EXPECT_EQ(lines[0], "\xC9" + std::string(45, '\xCD') + "\xBB");
  EXPECT_EQ(lines[7], "\xC8" + std::string(45, '\xCD') + "\xBC");
  EXPECT_EQ(lines[1].substr(1, 45), "  >>>>>>>>>>>>> QUORIX TRIVIA <<<<<<<<<<<<<  ");
  EXPECT_EQ(lines[2].substr(1, 45), std::string(17, ' ') + "Version 1.0" + std::string(17, ' '));
  EXPECT_EQ(lines[3].substr(1, 45), "      Trivia Game For MORVANE BBS Doors      ");
}

TEST(ShowBanner, YellowForAnAnsiCaller) {
  NodeFixture node;
  DoorState.AnsiColour = true;
  Tapped.clear();
  SetScreenTap(TapByte);
  ShowBanner();
  SetScreenTap(nullptr);
  EXPECT_EQ(Tapped.substr(0, 10), "\x1b[33;40;1m");
  EXPECT_EQ(Tapped.substr(Tapped.size() - 10), "\r\n\x1b[00;40m");
}

// Runs last in the exit chain: shows the end state on stderr.
void PrintEndState() {
  std::fprintf(stderr, "last=%d attr=%02X window=%d row=%d\n%s", DoorState.LastQuestion,
               unsigned(Screen.TextAttr), Screen.WindowBottom, Screen.CursorY,
               ScreenText().c_str());
}

void RunDoorWith(const std::vector<std::string>& params) {
  SetDoorParameters("QUORIXTG", params);
  ExitChain = PrintEndState;
  RunDoor();
}

TEST(RunDoorDeathTest, NoQuestionFile) {
  NodeFixture node;
  EXPECT_EXIT(RunDoorWith({}), testing::ExitedWithCode(1),
              "attr=07 window=25 row=24\nQuorix Trivia data file not found!\n"
              "Returning to MORVANE!\n");
}

TEST(RunDoorDeathTest, NoQuestionFileInLocalPlay) {
  NodeFixture node;
  EXPECT_EXIT(RunDoorWith({"/L"}), testing::ExitedWithCode(1),
              "\nQuorix Trivia data file not found!\n+$");
}

TEST(RunDoorDeathTest, EmptyQuestionFileThenNoDoorFile) {
  NodeFixture node;
  node.Write("QUORIXTG.DAT", "");
  EXPECT_EXIT(RunDoorWith({}), testing::ExitedWithCode(1),
              "last=-1 .*MVDOORS.DAT not found!\nHalting!!!\nLocal Usage:\n"
              "QUORIXTG /L /P C:.MV.DISPLAY.DORBUL1\n");
}

TEST(RunDoorDeathTest, RecordCountFromTheFileSize) {
  NodeFixture node;
  node.Write("QUORIXTG.DAT", std::string(247 * 3 + 100, '\0'));
  EXPECT_EXIT(RunDoorWith({}), testing::ExitedWithCode(1), "last=2 ");
}

}  // namespace

namespace {

// A question file of `count` records whose right answer is key 1.
std::string QuestionFile(int count) {
  std::string bytes;
  for (int i = 0; i < count; ++i) {
    QuestionRecord record{};
    const std::string question = "Question " + std::to_string(i);
    record.QuestionLines[0].Length = uint8_t(question.size());
    std::memcpy(record.QuestionLines[0].Chars, question.data(), question.size());
    for (auto& answer : record.Answers) {
      answer.Length = 1;
      answer.Chars[0] = 'x';
    }
    record.CorrectKey = '1';
    bytes.append(reinterpret_cast<const char*>(&record), sizeof record);
  }
  return bytes;
}

// Nothing happens on the host side: idle time passes on the virtual clock.
bool IdlePump(int maxBlockMs) {
  if (maxBlockMs > 0) ClockAdvance(maxBlockMs);
  return false;
}

// With atEnd, what the exit chain shows at the end.
void PlayUnattendedGame(ExitStep atEnd = PrintEndState) {
  UseVirtualClock(10 * 3600, 2026, 12, 22);
  SetHostPump(IdlePump);
  SetDoorParameters("QUORIXTG", {"/L"});
  ExitChain = atEnd;
  RunDoor();
  ExitWithCode(0);
}

// Nobody answers: the loop ends after 13 time-outs, and the closing lines
// follow the second banner in their order; no return line in local play.
TEST(RunDoorDeathTest, UnattendedLocalGameEndsWithTheClosingLines) {
  NodeFixture node;
  node.Write("QUORIXTG.DAT", QuestionFile(5));
  EXPECT_EXIT(PlayUnattendedGame(), testing::ExitedWithCode(0),
              "last=4 attr=07 window=25 row=24\n"
              ".*Try again when you have time to play the game!\n"
              "Thank you for playing Quorix Trivia!\n+$");
}

void PrintTapped() {
  std::fputs(Tapped.c_str(), stderr);
}

// A limits file that gives the caller no minutes: the game gives ten.
TEST(RunDoorDeathTest, NoMinutesAllowedGivesTen) {
  NodeFixture node;
  node.Write("QUORIXTG.DAT", QuestionFile(5));
  node.Write("QUORIXTG.LMT", "10,0\r\n");
  EXPECT_EXIT(
      {
        SetScreenTap(TapByte);
        PlayUnattendedGame(PrintTapped);
      },
      testing::ExitedWithCode(0), "\nYou have been playing 0 minutes with 10 remaining\\.");
}

// Three minutes allowed: the loop stops once a minute has gone, with two
// left, and the closing lines say the time is used up.
TEST(RunDoorDeathTest, AGameStoppedWithTwoMinutesLeftSaysTheTimeIsUsed) {
  NodeFixture node;
  node.Write("QUORIXTG.DAT", QuestionFile(5));
  node.Write("QUORIXTG.LMT", "10,3\r\n");
  EXPECT_EXIT(PlayUnattendedGame(), testing::ExitedWithCode(0),
              "last=4 attr=07 window=25 row=24\n"
              ".*QUORIX TRIVIA.*\n"
              "You have used all your allotted time!\n"
              "Thank you for playing Quorix Trivia!\n+$");
}

}  // namespace
