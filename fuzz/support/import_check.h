#pragma once
// What every imported set must give: a source the build takes whole, one
// record for each question taken, and no warning.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/question_import.h"
#include "tools/question_source.h"

inline void CheckImport(const std::vector<ForeignQuestion>& questions) {
  ImportSummary summary;
  const std::string source = ImportQuestions(questions, 1, summary);
  if (summary.Taken == 0) {
    if (!source.empty()) __builtin_trap();
    return;
  }
  std::vector<QuestionRecord> records;
  std::vector<QuestionProblem> problems, warnings;
  if (!ParseQuestionSource(source, records, problems, warnings)) __builtin_trap();
  if (records.size() != size_t(summary.Taken) || !warnings.empty()) __builtin_trap();
  ImportSummaryLine(summary);
}

// One fuzz input read as a set by reader, and checked when it reads.
using SetReader = bool (*)(const std::string&, std::vector<ForeignQuestion>&, std::string&);
inline void FuzzImport(const uint8_t* data, size_t size, SetReader reader) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::vector<ForeignQuestion> questions;
  std::string error;
  if (reader(text, questions, error)) CheckImport(questions);
}
