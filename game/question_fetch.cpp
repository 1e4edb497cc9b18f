// Taking the next record from the question file.
#include "base/door_state.h"
#include "game/door_files.h"
#include "game/question_loop.h"
#include "platform/dos/exit.h"
#include "platform/dos/files.h"

int16_t RecordIndex = 0;

bool FetchNextQuestion(QuestionRecord& record) {
  const int32_t recordCount = int32_t(DoorState.LastQuestion) + 1;
  // Every record tried once without a whole read means there is nothing to
  // play; the loop would otherwise go round the file for ever.
  for (int32_t tries = 0; tries < recordCount; ++tries) {
    RecordIndex = int16_t(RecordIndex + 1);
    if (RecordIndex > DoorState.LastQuestion || RecordIndex < 0) RecordIndex = 0;
    uint32_t position = 0;
    uint16_t status =
        DosSeek(QuestionFileHandle, int32_t(RecordIndex) * QuestionRecordSize, 0, position);
    if (status != 0) FatalIoStop(status, QuestionFileName);
    uint16_t done = 0;
    status = DosRead(QuestionFileHandle, &record, QuestionRecordSize, done);
    if (status == 0 && done == QuestionRecordSize) return true;
  }
  return false;
}
