#pragma once
// The question file and the question loop.
#include <cstdint>

#include "base/short_text.h"

// The question file, in the door's folder, and the size of its records.
constexpr const char* QuestionFileName = "QUORIXTG.DAT";
constexpr int QuestionRecordSize = 247;

#pragma pack(push, 1)
struct QuestionText60 {
  uint8_t Length;
  uint8_t Chars[60];
};
struct QuestionText30 {
  uint8_t Length;
  uint8_t Chars[30];
};
struct QuestionRecord {
  QuestionText60 QuestionLines[2];
  QuestionText30 Answers[4];
  uint8_t CorrectKey;
};
#pragma pack(pop)
static_assert(sizeof(QuestionRecord) == QuestionRecordSize);

// The game ends after this many questions in a row go unanswered; a remote
// caller is hung up on after one fewer.
constexpr int16_t TimeoutRunToStop = 13;
constexpr int16_t TimeoutRunToHangUp = TimeoutRunToStop - 1;

void PlayQuestions();
void ReadChoice(const ShortText<255>& validKeys, uint8_t& result);

// The steps of one question, in the loop's order.
extern int16_t RecordIndex;  // the record being played
// The record after RecordIndex, going round the file; false when no record
// of the file can be read whole.
bool FetchNextQuestion(QuestionRecord& record);
void ShowQuestionScreen(const QuestionRecord& record);
// Echo of the choice in LastKey, the verdict and the counters.
void ScoreChoice(const QuestionRecord& record);
