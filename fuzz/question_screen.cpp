// One record of the question file on the caller's screen and the verdict on
// a choice: 247 bytes of record, then the key pressed.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "base/door_state.h"
#include "fuzz/support/node_dir.h"
#include "game/question_loop.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < QuestionRecordSize + 1) return 0;
  ResetLocalDoor('\r');
  QuestionRecord record;
  std::memcpy(&record, data, QuestionRecordSize);
  DoorState.AnsiColour = (data[QuestionRecordSize] & 1) != 0;
  DoorState.LastKey = size > QuestionRecordSize + 1 ? data[QuestionRecordSize + 1] : 0;
  ShowQuestionScreen(record);
  ScoreChoice(record);
  return 0;
}
