#pragma once
// The question source text (UTF-8, one question a block) and the 247-byte
// records of the question file, both ways.
#include <string>
#include <vector>

#include "game/question_loop.h"

// One problem found in a source or a record file, with its place.
struct QuestionProblem {
  int Line = 0;  // source line, or record number in a record file
  std::string What;
  int Column = 0;  // in characters from 1; 0 when the problem is the line's
};

// Parses the whole source (a UTF-8 byte order mark at its start is
// skipped); the records come out only when there are no problems at all.
// Warnings (empty texts) leave the records be.
bool ParseQuestionSource(const std::string& source, std::vector<QuestionRecord>& records,
                         std::vector<QuestionProblem>& problems);
bool ParseQuestionSource(const std::string& source, std::vector<QuestionRecord>& records,
                         std::vector<QuestionProblem>& problems,
                         std::vector<QuestionProblem>& warnings);

// A question that shows no text (each line empty, blank or hidden by its
// marker), or an empty or blank answer: playable, but surely a slip.
struct EmptyText {
  int Answer = 0;  // 1-4, or 0 for the question
  std::string What;
};
std::vector<EmptyText> EmptyTexts(const QuestionRecord& record);

// A record back as a source block (UTF-8, ends with LF). Bytes that the
// source cannot carry as text come out as \xHH escapes.
std::string FormatQuestionRecord(const QuestionRecord& record);

// CP437 bytes as the text of a source line, escaped where the build would
// read them otherwise (a trailing blank, a \ before xHH, control bytes).
std::string QuestionSourceText(const std::string& bytes);

// Every fault of a record file: length bytes past their fields, a control
// byte in a text, a correct key other than 1-4, a partial last record, no
// records at all, more records than the door's 16-bit count can play.
std::vector<QuestionProblem> CheckQuestionFile(const std::string& bytes);
// The records the door plays of a file of count records: it keeps
// count - 1 as a signed 16-bit number, so past 32768 it plays none (when
// that number is negative) or only the first few.
long PlayedQuestionRecords(long count);

// The records of a record file, whole ones only.
std::vector<QuestionRecord> SplitQuestionFile(const std::string& bytes);

constexpr int MaxQuestionRecords = 32767;
