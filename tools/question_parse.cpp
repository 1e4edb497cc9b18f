// Reading the question source into records.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/console/cp437.h"
#include "platform/script/text_lines.h"
#include "text/nearest_cp437.h"
#include "tools/question_source.h"

namespace {

bool IsEscapeAt(const std::string& text, size_t i) {
  return i + 3 < text.size() && text[i] == '\\' && text[i + 1] == 'x' &&
         HexDigitValue(text[i + 2]) >= 0 && HexDigitValue(text[i + 3]) >= 0;
}

std::string HexByte(uint8_t b) {
  char text[4];
  std::snprintf(text, sizeof text, "%02X", b);
  return text;
}

// The 1-based column of byte offset at in a UTF-8 line, in characters.
int ColumnAt(const std::string& line, size_t at) {
  int column = 1;
  for (size_t i = 0; i < at && i < line.size(); ++i) {
    if ((uint8_t(line[i]) & 0xC0) != 0x80) ++column;
  }
  return column;
}

// The text of a source line (from byte start) as CP437 bytes: UTF-8 text
// with \xHH escapes. False, with the problem and its column, on a
// character that code page 437 does not have or one that becomes a control
// byte.
bool ToCp437(const std::string& line, size_t start, std::string& bytes, QuestionProblem& problem) {
  bytes.clear();
  for (size_t i = start; i < line.size();) {
    const size_t at = i;
    std::string shown;
    uint8_t b = 0;
    if (IsEscapeAt(line, i)) {
      b = uint8_t(HexDigitValue(line[i + 2]) * 16 + HexDigitValue(line[i + 3]));
      shown = line.substr(i, 4);
      i += 4;
    } else {
      uint32_t cp = 0;
      if (!DecodeUtf8Char(line, i, cp)) {
        problem.Column = ColumnAt(line, at);
        problem.What = "a byte that is not UTF-8; the source must be UTF-8 text";
        return false;
      }
      shown = cp >= 0x20 && cp != 0x7F ? line.substr(at, i - at) : "a control character";
      if (!Cp437FromCodePoint(cp, b)) {
        problem.Column = ColumnAt(line, at);
        problem.What = shown + " has no code page 437 form";
        return false;
      }
    }
    if (IsControlByte(b)) {
      problem.Column = ColumnAt(line, at);
      problem.What = shown + " is the control byte " + HexByte(b) +
                     "h, which the door would send to callers as it is";
      return false;
    }
    bytes += char(b);
  }
  return true;
}

struct Block {
  int FirstLine = 0;
  size_t ProblemsBefore = 0;  // a block with problems of its own gets no warnings
  int QuestionCount = 0;
  std::string Questions[2];
  bool HaveAnswer[4] = {};
  std::string Answers[4];
  int AnswerLines[4] = {};
  bool HaveKey = false;
  char Key = 0;
};

void PutText(uint8_t& length, uint8_t* chars, const std::string& bytes) {
  length = uint8_t(bytes.size());
  // A length-counted field, no terminating NUL.
  // NOLINTNEXTLINE(bugprone-not-null-terminated-result)
  std::memcpy(chars, bytes.data(), bytes.size());
}

void FinishBlock(const Block& block, std::vector<QuestionRecord>& records,
                 std::vector<QuestionProblem>& problems, std::vector<QuestionProblem>& warnings) {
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
  if (problems.size() > block.ProblemsBefore) return;
  for (const EmptyText& empty : EmptyTexts(record)) {
    warnings.push_back(
        {empty.Answer ? block.AnswerLines[empty.Answer - 1] : block.FirstLine, empty.What});
  }
  records.push_back(record);
}

}  // namespace

bool ParseQuestionSource(const std::string& source, std::vector<QuestionRecord>& records,
                         std::vector<QuestionProblem>& problems) {
  std::vector<QuestionProblem> warnings;
  return ParseQuestionSource(source, records, problems, warnings);
}

bool ParseQuestionSource(const std::string& source, std::vector<QuestionRecord>& records,
                         std::vector<QuestionProblem>& problems,
                         std::vector<QuestionProblem>& warnings) {
  records.clear();
  problems.clear();
  warnings.clear();
  Block block;
  bool inBlock = false;
  int lineNumber = 0;
  const std::string text = WithoutByteOrderMark(source);
  TextLines lines(text);
  std::string line;
  while (lines.Next(line)) {
    lineNumber = lines.Number;
    while (!line.empty() && (line.back() == ' ' || line.back() == '\t')) line.pop_back();
    if (line.empty()) {
      if (inBlock) FinishBlock(block, records, problems, warnings);
      inBlock = false;
      continue;
    }
    if (line[0] == '#') continue;
    if (!inBlock) {
      block = Block();
      block.FirstLine = lineNumber;
      block.ProblemsBefore = problems.size();
      inBlock = true;
    }
    const char kind = line[0];
    if (line.size() > 1 && line[1] != ' ') {
      problems.push_back({lineNumber, "a line starts with Q, 1 to 4 or A and a blank"});
      continue;
    }
    if (kind == 'A') {
      if (block.HaveKey) problems.push_back({lineNumber, "a second A line"});
      block.HaveKey = true;
      if (line.size() != 3 || line[2] < '1' || line[2] > '4') {
        problems.push_back({lineNumber, "the correct answer must be 1, 2, 3 or 4"});
        continue;
      }
      block.Key = line[2];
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
      block.AnswerLines[n] = lineNumber;
      field = &block.Answers[n];
      width = 30;
      name = "answer";
    } else {
      problems.push_back({lineNumber, "a line starts with Q, 1 to 4 or A and a blank"});
      continue;
    }
    std::string bytes;
    QuestionProblem problem{lineNumber, ""};
    if (!ToCp437(line, std::min<size_t>(line.size(), 2), bytes, problem)) {
      problems.push_back(problem);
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
  if (inBlock) FinishBlock(block, records, problems, warnings);
  if (problems.empty() && records.empty()) problems.push_back({lineNumber, "no questions"});
  if (problems.empty() && records.size() > size_t(MaxQuestionRecords)) {
    problems.push_back({lineNumber, std::to_string(records.size()) +
                                        " questions: the door plays at most " +
                                        std::to_string(MaxQuestionRecords)});
  }
  if (!problems.empty()) records.clear();
  return problems.empty();
}
