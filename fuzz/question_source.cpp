// The question tool's source text, and every record it yields dumped back.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/question_source.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string source(reinterpret_cast<const char*>(data), size);
  std::vector<QuestionRecord> records;
  std::vector<QuestionProblem> problems;
  if (!ParseQuestionSource(source, records, problems)) return 0;
  if (!problems.empty()) __builtin_trap();  // records only from a faultless source
  for (const QuestionRecord& record : records) FormatQuestionRecord(record);
  return 0;
}
