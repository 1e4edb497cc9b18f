// The game itself: question after question until the caller quits, the
// time runs short or the caller stops answering.
#include "game/question_loop.h"
#include "base/door_clock.h"
#include "base/door_state.h"
#include "platform/dos/sysop_log.h"
#include "platform/pc/random.h"
#include "serial/carrier.h"
#include "terminal/door_output.h"

void PlayQuestions() {
  RecordIndex =
      DoorState.LastQuestion < 0 ? 0 : int16_t(Random(uint32_t(DoorState.LastQuestion) + 1));
  QuestionRecord record;
  // The end event tells the score the game has when the run ends.
  NoteGameScore(&DoorState.RightCount, &DoorState.WrongCount);
  for (;;) {
    if (DoorState.QuitRequested) break;
    CheckCarrier();
    if (TimeRunsShort()) break;
    if (DoorState.TimeoutRun >= TimeoutRunToStop) break;
    if (!FetchNextQuestion(record)) {
      WriteLineInColour("There are no questions to play!", 4, false);
      NoteRunEnd("error: there are no questions to play");
      DoorState.QuitRequested = true;
      break;
    }
    CheckCarrier();
    ShowQuestionScreen(record);
    ReadChoice("1234Q", DoorState.LastKey);
    ScoreChoice(record);
  }
  // One fewer than the stop is enough: a loop that ran out of time right
  // after them has a caller who has gone away all the same.
  bool hangUp = DoorState.TimeoutRun >= TimeoutRunToHangUp && !DoorState.LocalMode;
  if (hangUp || DoorState.TimeoutRun >= TimeoutRunToStop) {
    NoteRunEnd("time-out run");
  } else if (DoorState.QuitRequested) {
    NoteRunEnd("quit");
  } else if (TimeRunsShort()) {
    NoteRunEnd("out of time");
  }
  if (hangUp) HangUp();
}
