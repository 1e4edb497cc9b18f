// One question on the caller's screen, and the verdict on the answer.
#include "base/door_clock.h"
#include "base/door_state.h"
#include "game/game_text.h"
#include "game/question_loop.h"
#include "game/time_report.h"
#include "terminal/door_output.h"

namespace {

// A length byte beyond its field shows the whole field and no more.
ShortText<255> FieldText(uint8_t length, const uint8_t* chars, int width) {
  int shown = length > width ? width : length;
  return ShortText<255>(
      std::string_view(reinterpret_cast<const char*>(chars), static_cast<size_t>(shown)));
}

void WriteDashLine() {
  for (int i = 0; i < 50; ++i) WriteInColour("-", 0, false);
  DoorNewLine();
}

void ShowQuestionLine(const QuestionText60& line) {
  // The first text byte is looked at whatever the length says.
  if (line.Chars[0] == '\\') return;
  if (line.Chars[0] == ';') {
    DoorNewLine();
    return;
  }
  WriteLineInColour(FieldText(line.Length, line.Chars, 60), 5, false);
}

ShortText<255> AnswerText(const QuestionRecord& record, int number) {
  const QuestionText30& answer = record.Answers[number - 1];
  return "<" + IntToText(number) + "> " + FieldText(answer.Length, answer.Chars, 30);
}

}  // namespace

void ShowQuestionScreen(const QuestionRecord& record) {
  WriteLineInColour(DoorState.GameTitle, 7, false);
  ShowTimeReport();
  WriteDashLine();
  WriteInColour(PadRight("RIGHT: " + IntToText(DoorState.RightCount), 35), 7, false);
  WriteLineInColour("WRONG: " + IntToText(DoorState.WrongCount), 4, false);
  WriteDashLine();
  DoorNewLine();
  WriteLineInColour("QUESTION:", 3, false);
  ShowQuestionLine(record.QuestionLines[0]);
  ShowQuestionLine(record.QuestionLines[1]);
  DoorNewLine();
  WriteInColour(PadRight(AnswerText(record, 1), 35), 5, false);
  WriteLineInColour(AnswerText(record, 2), 5, false);
  WriteInColour(PadRight(AnswerText(record, 3), 35), 5, false);
  WriteLineInColour(AnswerText(record, 4), 5, false);
  DoorNewLine();
  WriteInColour("Enter Answer: [1,2,3,4,<Q>uit to MORVANE]? ", 6, false);
}

void ScoreChoice(const QuestionRecord& record) {
  if (UpperKey(DoorState.LastKey) == 'Q') DoorState.QuitRequested = true;
  ShortText<255> echo;
  echo.Append(char(DoorState.LastKey));
  WriteLineInColour(echo, 1, false);
  DoorNewLine();
  if (DoorState.LastKey != 0) DoorState.TimeoutRun = 0;
  // A record whose key byte is 0 is damaged; a time-out is never right.
  if (DoorState.LastKey != 0 && DoorState.LastKey == record.CorrectKey) {
    ++DoorState.RightCount;
    WriteLineInColour("You are right!", 7, true);
    DoorNewLine();
  } else if (DoorState.QuitRequested) {
    // Leaving is not scored.
  } else if (DoorState.LastKey == 0) {
    WriteLineInColour("Timed Out!", 4, true);
    ++DoorState.TimeoutRun;
    ++DoorState.WrongCount;
    DoorNewLine();
  } else {
    WriteLineInColour("Sorry, you are wrong!", 4, false);
    ++DoorState.WrongCount;
    DoorNewLine();
  }
}
