// Reading the question source into records.
#include <cstring>

#include "platform/console/cp437.h"
#include "platform/host/text_lines.h"
#include "tools/question_source.h"

namespace {

bool IsEscapeAt(const std::string& text, size_t i) {
  return i + 3 < text.size() && text[i] == '\\' && text[i + 1] == 'x' &&
         HexDigitValue(text[i + 2]) >= 0 && HexDigitValue(text[i + 3]) >= 0;
}

// UTF-8 text with \xHH escapes to CP437 bytes; false with a message on a
// character that code page 437 does not have.
bool ToCp437(const std::string& text, std::string& bytes, std::string& what) {
  bytes.clear();
  std::string plain;
  size_t plainStart = 0;
  auto flush = [&]() {
    std::string converted;
    size_t bad = 0;
    if (!Utf8ToCp437(plain, converted, bad)) {
      what = "character at column " + std::to_string(plainStart + bad + 1) +
             " has no code page 437 form";
      return false;
    }
    bytes += converted;
    plain.clear();
    return true;
  };
  for (size_t i = 0; i < text.size();) {
    if (IsEscapeAt(text, i)) {
      if (!flush()) return false;
      bytes += char(HexDigitValue(text[i + 2]) * 16 + HexDigitValue(text[i + 3]));
      i += 4;
      plainStart = i;
      continue;
    }
    plain += text[i++];
  }
  return flush();
}

struct Block {
  int FirstLine = 0;
  int QuestionCount = 0;
  std::string Questions[2];
  bool HaveAnswer[4] = {};
  std::string Answers[4];
  bool HaveKey = false;
  char Key = 0;
};

void PutText(uint8_t& length, uint8_t* chars, const std::string& bytes) {
  length = uint8_t(bytes.size());
  std::memcpy(chars, bytes.data(), bytes.size());
}

void FinishBlock(const Block& block, std::vector<QuestionRecord>& records,
                 std::vector<QuestionProblem>& problems) {
  bool whole = true;
  auto missing = [&](const std::string& part) {
    problems.push_back({block.FirstLine, "question has no " + part});
    whole = false;
  };
  if (block.QuestionCount == 0) missing("Q line");
  for (int n = 0; n < 4; ++n) {
    if (!block.HaveAnswer[n]) missing("answer " + std::to_string(n + 1));
  }
  if (!block.HaveKey) missing("A line");
  if (!whole) return;
  QuestionRecord record;
  std::memset(&record, 0, sizeof record);
  PutText(record.QuestionLines[0].Length, record.QuestionLines[0].Chars, block.Questions[0]);
  // A question of one line has the skip marker as its second line.
  PutText(record.QuestionLines[1].Length, record.QuestionLines[1].Chars,
          block.QuestionCount == 2 ? block.Questions[1] : std::string("\\"));
  for (int n = 0; n < 4; ++n) {
    PutText(record.Answers[n].Length, record.Answers[n].Chars, block.Answers[n]);
  }
  record.CorrectKey = uint8_t(block.Key);
  records.push_back(record);
}

}  // namespace

bool ParseQuestionSource(const std::string& source, std::vector<QuestionRecord>& records,
                         std::vector<QuestionProblem>& problems) {
  records.clear();
  problems.clear();
  Block block;
  bool inBlock = false;
  int lineNumber = 0;
  TextLines lines(source);
  std::string line;
  while (lines.Next(line)) {
    lineNumber = lines.Number;
    while (!line.empty() && (line.back() == ' ' || line.back() == '\t')) line.pop_back();
    if (line.empty()) {
      if (inBlock) FinishBlock(block, records, problems);
      inBlock = false;
      continue;
    }
    if (line[0] == '#') continue;
    if (!inBlock) {
      block = Block();
      block.FirstLine = lineNumber;
      inBlock = true;
    }
    const char kind = line[0];
    if (line.size() > 1 && line[1] != ' ') {
      problems.push_back({lineNumber, "a line starts with Q, 1 to 4 or A and a blank"});
      continue;
    }
    const std::string text = line.size() > 2 ? line.substr(2) : std::string();
    if (kind == 'A') {
      if (block.HaveKey) problems.push_back({lineNumber, "a second A line"});
      block.HaveKey = true;
      if (text.size() != 1 || text[0] < '1' || text[0] > '4') {
        problems.push_back({lineNumber, "the correct answer must be 1, 2, 3 or 4"});
        continue;
      }
      block.HaveKey = true;
      block.Key = text[0];
      continue;
    }
    size_t width;
    std::string* field;
    std::string name;
    if (kind == 'Q') {
      if (block.QuestionCount == 2) {
        problems.push_back({lineNumber, "a question has at most two Q lines"});
        continue;
      }
      field = &block.Questions[block.QuestionCount++];
      width = 60;
      name = "question line";
    } else if (kind >= '1' && kind <= '4') {
      const int n = kind - '1';
      if (block.HaveAnswer[n])
        problems.push_back({lineNumber, "answer " + std::string(1, kind) + " given twice"});
      block.HaveAnswer[n] = true;
      field = &block.Answers[n];
      width = 30;
      name = "answer";
    } else {
      problems.push_back({lineNumber, "a line starts with Q, 1 to 4 or A and a blank"});
      continue;
    }
    std::string bytes, what;
    if (!ToCp437(text, bytes, what)) {
      problems.push_back({lineNumber, what});
      continue;
    }
    if (bytes.size() > width) {
      problems.push_back({lineNumber, name + " is " + std::to_string(bytes.size()) +
                                          " characters long, at most " + std::to_string(width) +
                                          " fit"});
      continue;
    }
    *field = bytes;
  }
  if (inBlock) FinishBlock(block, records, problems);
  if (problems.empty() && records.empty()) problems.push_back({lineNumber, "no questions"});
  if (problems.empty() && records.size() > size_t(MaxQuestionRecords)) {
    problems.push_back({lineNumber, "more than 32767 questions"});
  }
  if (!problems.empty()) records.clear();
  return problems.empty();
}
