// The question loop: its screen as bytes, the scoring of each kind of
// choice, the end of the loop, and the order of the records.
#include <gtest/gtest.h>

#include "base/door_state.h"
#include "game/game_text.h"
#include "game/question_loop.h"
#include "game_fixture.h"
#include "platform/pc/checkpoint.h"
#include "platform/pc/clock.h"
#include "serial/port_table.h"
#include "tests/serial/serial_fixture.h"

namespace {

const char* const Prompt = "Enter Answer: [1,2,3,4,<Q>uit to MORVANE]? ";

QuestionRecord Planet() {
  return MakeRecord("Which planet is known", "as the Red Planet?",
                    {"Venus", "Mars", "Jupiter", "Saturn"}, '2');
}

// One piece of dialogue as the caller's terminal gets it.
std::string Piece(const std::string& text, int colour, bool blink, bool ansi) {
  static const char* const Sequence[8] = {"",
                                          "\x1b[34;40;1m",
                                          "\x1b[32;40;1m",
                                          "\x1b[36;40;1m",
                                          "\x1b[31;40;1m",
                                          "\x1b[35;40;1m",
                                          "\x1b[33;40;1m",
                                          "\x1b[37;40;1m"};
  if (!ansi || colour == 0) return text;
  return std::string(Sequence[colour]) + (blink ? "\x1b[5;m" : "") + text + "\x1b[00;40m";
}

std::string Padded(const std::string& text) {
  return text + std::string(36 - text.size(), ' ');
}

std::string QuestionScreen(int right, int wrong, bool ansi) {
  std::string dashes(50, '-');
  return Piece(">>>>>>> QUORIX TRIVIA FOR MORVANE BBS <<<<<<\r\n", 7, false, ansi) +
         Piece("You have been playing 0 minutes with 60 remaining.\r\n", 6, false, ansi) + dashes +
         "\r\n" + Piece(Padded("RIGHT: " + std::to_string(right)), 7, false, ansi) +
         Piece("WRONG: " + std::to_string(wrong) + "\r\n", 4, false, ansi) + dashes + "\r\n" +
         "\r\n" + Piece("QUESTION:\r\n", 3, false, ansi) +
         Piece("Which planet is known\r\n", 5, false, ansi) +
         Piece("as the Red Planet?\r\n", 5, false, ansi) + "\r\n" +
         Piece(Padded("<1> Venus"), 5, false, ansi) + Piece("<2> Mars\r\n", 5, false, ansi) +
         Piece(Padded("<3> Jupiter"), 5, false, ansi) + Piece("<4> Saturn\r\n", 5, false, ansi) +
         "\r\n" + Piece(Prompt, 6, false, ansi);
}

using QuestionLoop = GameTest;

TEST_F(QuestionLoop, ScreenBytesPlainAndInColour) {
  for (bool ansi : {false, true}) {
    SCOPED_TRACE(ansi ? "ANSI colour" : "plain");
    ScreenOutput.clear();
    DoorState.AnsiColour = ansi;
    DoorState.RightCount = DoorState.WrongCount = 0;
    DoorState.QuitRequested = false;
    InstallQuestionFile({Planet()});
    SetAgentAnswers({Typed('2'), Typed('q')});
    PlayQuestions();
    std::string expected = QuestionScreen(0, 0, ansi) + Piece("2\r\n", 1, false, ansi) + "\r\n" +
                           Piece("You are right!\r\n", 7, true, ansi) + "\r\n" +
                           QuestionScreen(1, 0, ansi) + Piece("Q\r\n", 1, false, ansi) + "\r\n";
    EXPECT_EQ(ScreenOutput, expected);
    EXPECT_TRUE(DoorState.QuitRequested);
    TearDown();
    SetUp();
  }
}

TEST_F(QuestionLoop, ScoreLineOfFiveRightPutsWrongInColumn37) {
  DoorState.RightCount = 5;
  InstallQuestionFile({Planet()});
  SetAgentAnswers({Typed('Q')});
  PlayQuestions();
  EXPECT_NE(ScreenOutput.find("RIGHT: 5" + std::string(28, ' ') + "WRONG: 0\r\n"),
            std::string::npos);
}

struct ScoreCase {
  const char* Name;
  PromptAnswer Keys;  // for the first question; the second is quit with Q
  int Right, Wrong;
  const char* Verdict;  // nullptr: none shown
  uint8_t Echoed;
};

TEST_F(QuestionLoop, ScoringRules) {
  const ScoreCase cases[] = {
      {"right", Typed('2'), 1, 0, "You are right!\r\n", '2'},
      {"wrong", Typed('3'), 0, 1, "Sorry, you are wrong!\r\n", '3'},
      {"Q quits unscored", Typed('Q'), 0, 0, nullptr, 'Q'},
      {"q is taken as Q", Typed('q'), 0, 0, nullptr, 'Q'},
      {"no key times out", NoAnswer(), 0, 1, "Timed Out!\r\n", 0},
      {"invalid keys ignored, then right",
       {{2000, '5'}, {4000, 'X'}, {6000, '2'}},
       1,
       0,
       "You are right!\r\n",
       '2'},
      {"invalid keys do not restart the wait",
       {{3000, '5'}, {6000, 'x'}, {9000, '0'}},
       0,
       1,
       "Timed Out!\r\n",
       0},
      {"a key at 10.5 s still counts", {{10500, '2'}}, 1, 0, "You are right!\r\n", '2'},
      {"a key at 11.5 s is too late", {{11500, 'Q'}}, 0, 1, "Timed Out!\r\n", 0},
  };
  for (const ScoreCase& c : cases) {
    SCOPED_TRACE(c.Name);
    InstallQuestionFile({Planet()});
    SetAgentAnswers({c.Keys, Typed('Q')});
    PlayQuestions();
    EXPECT_EQ(DoorState.RightCount, c.Right);
    EXPECT_EQ(DoorState.WrongCount, c.Wrong);
    EXPECT_TRUE(DoorState.QuitRequested);
    const size_t afterPrompt = ScreenOutput.find(Prompt) + std::string(Prompt).size();
    std::string echo(1, char(c.Echoed));
    EXPECT_EQ(ScreenOutput.substr(afterPrompt, 5), echo + "\r\n\r\n");
    const std::string firstVerdict = ScreenOutput.substr(afterPrompt + 5, 30);
    for (const char* verdict : {"You are right!", "Sorry, you are wrong!", "Timed Out!"}) {
      const bool shown = firstVerdict.rfind(verdict, 0) == 0;
      EXPECT_EQ(shown, c.Verdict && std::string(c.Verdict).rfind(verdict, 0) == 0) << verdict;
    }
    TearDown();
    SetUp();
  }
}

TEST_F(QuestionLoop, ATimeOutOnARecordWithoutAKeyIsNoRightAnswer) {
  InstallQuestionFile({MakeRecord("x", "y", {"a", "b", "c", "d"}, 0)});
  SetAgentAnswers({NoAnswer(), Typed('Q')});
  PlayQuestions();
  EXPECT_EQ(DoorState.RightCount, 0);
  EXPECT_EQ(DoorState.WrongCount, 1);
  EXPECT_NE(ScreenOutput.find("Timed Out!"), std::string::npos);
}

TEST_F(QuestionLoop, ThirteenTimeOutsEndTheLoopWithoutHangingUpALocalPlayer) {
  InstallQuestionFile({Planet()});
  PlayQuestions();
  EXPECT_EQ(PromptsSeen(), 13);
  EXPECT_EQ(DoorState.TimeoutRun, 13);
  EXPECT_EQ(DoorState.WrongCount, 13);
  EXPECT_FALSE(DoorState.QuitRequested);
}

TEST_F(QuestionLoop, AnAnswerAfterTwelveTimeOutsStartsTheRunAgain) {
  InstallQuestionFile({Planet()});
  std::vector<PromptAnswer> answers(12, NoAnswer());
  answers.push_back(Typed('3'));
  SetAgentAnswers(answers);
  PlayQuestions();
  EXPECT_EQ(PromptsSeen(), 12 + 1 + 13);
  EXPECT_EQ(DoorState.TimeoutRun, 13);
  EXPECT_EQ(DoorState.WrongCount, 26);
}

// The time runs short while the caller is asked this question, so that
// the loop ends on the time right after its answer wait.
int TimeRunsShortAtQuestion = 0;

bool TimeRunsShortPump(int maxBlockMs) {
  if (maxBlockMs > 0) ClockAdvance(maxBlockMs);
  if (PromptsSeen() >= TimeRunsShortAtQuestion) DoorState.MinutesAllowed = 2;
  return false;
}

// A remote caller who stops answering and whose time then runs short: the
// loop ends for lack of time, and after twelve time-outs in a row the
// caller is hung up all the same; after eleven the caller stays on.
TEST_F(QuestionLoop, TwelveTimeOutsThenTimeRunningShortHangUpARemoteCaller) {
  for (int timeOuts : {11, 12}) {
    SCOPED_TRACE(std::to_string(timeOuts) + " time-outs");
    InstallQuestionFile({Planet()});
    TestLine line;
    line.AnswerEscape = line.HangUpOnAth = true;
    AttachUartLine(1, &line);
    InitPorts();
    ASSERT_TRUE(OpenPort(1, 38400, DefaultDataBits, DefaultStopBits, DefaultParity));
    DoorState.ComPort = 1;
    DoorState.IsRemote = true;
    DoorState.LocalMode = false;
    TimeRunsShortAtQuestion = timeOuts;
    SetHostPump(TimeRunsShortPump);
    PlayQuestions();
    EXPECT_EQ(DoorState.TimeoutRun, timeOuts);
    EXPECT_EQ(line.Sent.find("ATH\r") != std::string::npos, timeOuts >= 12);
    ClosePortsAtExit();
    DetachAllUartsForTests();
    TearDown();
    SetUp();
  }
}

TEST_F(QuestionLoop, NoQuestionStartsWithTwoMinutesLeft) {
  for (int allowed : {2, 3}) {
    SCOPED_TRACE(allowed);
    DoorState.MinutesAllowed = int16_t(allowed);
    InstallQuestionFile({Planet()});
    SetAgentAnswers({Typed('Q')});
    PlayQuestions();
    EXPECT_EQ(PromptsSeen(), allowed == 2 ? 0 : 1);
    TearDown();
    SetUp();
  }
}

TEST_F(QuestionLoop, RecordsFollowInFileOrderRoundTheEnd) {
  std::vector<QuestionRecord> records;
  for (int n = 0; n < 10; ++n) {
    records.push_back(MakeRecord("Record " + std::to_string(n), "\\", {"a", "b", "c", "d"}, '1'));
  }
  InstallQuestionFile(records);
  std::vector<PromptAnswer> answers(12, Typed('1'));
  answers.push_back(Typed('Q'));
  SetAgentAnswers(answers);
  PlayQuestions();
  std::vector<int> shown;
  for (size_t at = ScreenOutput.find("Record "); at != std::string::npos;
       at = ScreenOutput.find("Record ", at + 1)) {
    shown.push_back(ScreenOutput[at + 7] - '0');
  }
  ASSERT_EQ(shown.size(), 13u);
  for (size_t i = 1; i < shown.size(); ++i) EXPECT_EQ(shown[i], (shown[i - 1] + 1) % 10);
  EXPECT_EQ(DoorState.RightCount, 12);
}

struct MarkerCase {
  const char* Name;
  QuestionRecord Record;
  std::string Shown;  // between "QUESTION:" and the empty line before the answers
};

TEST_F(QuestionLoop, QuestionLinesByTheirMarkers) {
  QuestionRecord longLength = MakeRecord(std::string(60, 'L'), "\\", {"a", "b", "c", "d"}, '1');
  longLength.QuestionLines[0].Length = 200;
  QuestionRecord emptyText = MakeRecord("x", "y", {"a", "b", "c", "d"}, '1');
  emptyText.QuestionLines[0].Length = 0;
  const MarkerCase cases[] = {
      {"two plain lines", MakeRecord("one", "two", {"a", "b", "c", "d"}, '1'), "one\r\ntwo\r\n"},
      {"backslash skips its line", MakeRecord("\\hidden", "shown", {"a", "b", "c", "d"}, '1'),
       "shown\r\n"},
      {"both lines skipped", MakeRecord("\\", "\\x", {"a", "b", "c", "d"}, '1'), ""},
      {"semicolon is an empty line", MakeRecord(";gone", "two", {"a", "b", "c", "d"}, '1'),
       "\r\ntwo\r\n"},
      {"length 0 with a plain first byte", emptyText, "\r\ny\r\n"},
      {"length past the field shows the field", longLength, std::string(60, 'L') + "\r\n"},
  };
  for (const MarkerCase& c : cases) {
    SCOPED_TRACE(c.Name);
    InstallQuestionFile({c.Record});
    SetAgentAnswers({Typed('Q')});
    PlayQuestions();
    const std::string head = "QUESTION:\r\n";
    const size_t from = ScreenOutput.find(head) + head.size();
    const size_t to = ScreenOutput.find("\r\n<1> ", from);
    ASSERT_NE(to, std::string::npos);
    EXPECT_EQ(ScreenOutput.substr(from, to - from), c.Shown);
    TearDown();
    SetUp();
  }
}

TEST_F(QuestionLoop, AFileWithoutAWholeRecordEndsTheGameAsAQuit) {
  for (std::string bytes : {std::string(), std::string(100, 'x')}) {
    SCOPED_TRACE(bytes.size());
    InstallQuestionBytes(bytes);
    PlayQuestions();
    EXPECT_EQ(ScreenOutput, "There are no questions to play!\r\n");
    EXPECT_TRUE(DoorState.QuitRequested);
    EXPECT_EQ(DoorState.RightCount + DoorState.WrongCount, 0);
    TearDown();
    SetUp();
  }
}

TEST(GameText, PadRightAndIntToText) {
  EXPECT_EQ(PadRight("RIGHT: 5", 35).Length, 36);
  EXPECT_EQ(PadRight("", 0), " ");
  EXPECT_EQ(PadRight(ShortText<255>(std::string(40, 'a')), 35).Length, 40);
  EXPECT_EQ(PadRight(ShortText<255>(std::string(254, 'a')), 254).Length, 255);
  EXPECT_EQ(IntToText(-32768), "-32768");
  EXPECT_EQ(IntToText(0), "0");
  EXPECT_EQ(IntToText(2147483647), "2147483647");
}

}  // namespace
