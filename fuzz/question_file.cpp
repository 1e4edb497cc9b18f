// The question tool on a record file: its check, its split into records and
// each record dumped back as source text.
#include <cstddef>
#include <cstdint>
#include <string>

#include "tools/question_source.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  CheckQuestionFile(bytes);
  for (const QuestionRecord& record : SplitQuestionFile(bytes)) FormatQuestionRecord(record);
  return 0;
}
