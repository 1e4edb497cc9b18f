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
};

// Parses the whole source; the records come out only when there are no
// problems at all.
bool ParseQuestionSource(const std::string& source, std::vector<QuestionRecord>& records,
                         std::vector<QuestionProblem>& problems);

// A record back as a source block (UTF-8, ends with LF). Bytes that the
// source cannot carry as text come out as \xHH escapes.
std::string FormatQuestionRecord(const QuestionRecord& record);

// Every fault of a record file: length bytes past their fields, a correct
// key other than 1-4, a partial last record, no records at all.
std::vector<QuestionProblem> CheckQuestionFile(const std::string& bytes);

// The records of a record file, whole ones only.
std::vector<QuestionRecord> SplitQuestionFile(const std::string& bytes);

constexpr int MaxQuestionRecords = 32767;
