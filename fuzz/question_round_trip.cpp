// A record file the check passes, dumped to source and built again, gives
// the same questions: the tool's dump is what a sysop edits and rebuilds.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "tools/question_source.h"

namespace {

bool SameText(uint8_t lengthA, const uint8_t* a, uint8_t lengthB, const uint8_t* b) {
  return lengthA == lengthB && std::memcmp(a, b, lengthA) == 0;
}

bool SameQuestion(const QuestionRecord& a, const QuestionRecord& b) {
  for (int n = 0; n < 2; ++n) {
    const QuestionText60& x = a.QuestionLines[n];
    const QuestionText60& y = b.QuestionLines[n];
    if (!SameText(x.Length, x.Chars, y.Length, y.Chars)) return false;
  }
  for (int n = 0; n < 4; ++n) {
    const QuestionText30& x = a.Answers[n];
    const QuestionText30& y = b.Answers[n];
    if (!SameText(x.Length, x.Chars, y.Length, y.Chars)) return false;
  }
  return a.CorrectKey == b.CorrectKey;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  if (!CheckQuestionFile(bytes).empty()) return 0;
  const std::vector<QuestionRecord> records = SplitQuestionFile(bytes);
  std::string source;
  // Blocks apart by a blank line, as the tool's dump writes them.
  for (size_t i = 0; i < records.size(); ++i) {
    if (i > 0) source += "\n";
    source += FormatQuestionRecord(records[i]);
  }
  std::vector<QuestionRecord> rebuilt;
  std::vector<QuestionProblem> problems;
  if (!ParseQuestionSource(source, rebuilt, problems)) __builtin_trap();
  if (rebuilt.size() != records.size()) __builtin_trap();
  for (size_t i = 0; i < records.size(); ++i) {
    if (!SameQuestion(records[i], rebuilt[i])) __builtin_trap();
  }
  return 0;
}
