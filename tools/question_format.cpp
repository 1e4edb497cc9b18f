// Records back to the question source, and the checks of a record file.
#include <cstdio>
#include <cstring>

#include "platform/console/cp437.h"
#include "text/nearest_cp437.h"
#include "tools/question_source.h"

namespace {

std::string Hex(uint8_t b) {
  char text[8];
  std::snprintf(text, sizeof text, "\\x%02X", b);
  return text;
}

bool IsHexDigit(uint8_t ch) {
  return (ch >= '0' && ch <= '9') || (ch >= 'a' && ch <= 'f') || (ch >= 'A' && ch <= 'F');
}

// CP437 bytes as source text. Control bytes, a trailing blank (the source
// drops those) and a backslash that would read as an escape are written as
// escapes, so that building the text gives the same bytes.
std::string SourceText(const uint8_t* chars, int length) {
  std::string out;
  for (int i = 0; i < length; ++i) {
    const uint8_t b = chars[i];
    const bool control = IsControlByte(b);
    const bool trailingBlank = b == ' ' && i == length - 1;
    const bool escapeLike = b == '\\' && i + 3 < length && chars[i + 1] == 'x' &&
                            IsHexDigit(chars[i + 2]) && IsHexDigit(chars[i + 3]);
    if (control || trailingBlank || escapeLike) {
      out += Hex(b);
    } else {
      out += Cp437Glyph(b);
    }
  }
  return out;
}

int Shown(uint8_t length, int width) {
  return length > width ? width : length;
}

// The first control byte of a text (within its field), or -1.
int ControlAt(const uint8_t* chars, uint8_t length, int width) {
  for (int i = 0; i < Shown(length, width); ++i) {
    if (IsControlByte(chars[i])) return i;
  }
  return -1;
}

bool AllBlank(const uint8_t* chars, int length) {
  for (int i = 0; i < length; ++i) {
    if (chars[i] != ' ' && chars[i] != 0xFF) return false;
  }
  return true;
}

// Whether the door shows any of a question line: a line that starts with a
// marker shows nothing of its text.
bool ShowsText(const QuestionText60& line) {
  const int length = Shown(line.Length, 60);
  return length > 0 && line.Chars[0] != '\\' && line.Chars[0] != ';' &&
         !AllBlank(line.Chars, length);
}

std::string FieldName(int field) {
  return field < 2 ? "question line " + std::to_string(field + 1)
                   : "answer " + std::to_string(field - 1);
}

bool IsSkipLine(const QuestionText60& line) {
  static const uint8_t rest[59] = {};
  return line.Length == 1 && line.Chars[0] == '\\' && std::memcmp(line.Chars + 1, rest, 59) == 0;
}

}  // namespace

std::string QuestionSourceText(const std::string& bytes) {
  return SourceText(reinterpret_cast<const uint8_t*>(bytes.data()), int(bytes.size()));
}

std::string FormatQuestionRecord(const QuestionRecord& record) {
  std::string out;
  const int lines = IsSkipLine(record.QuestionLines[1]) ? 1 : 2;
  for (int i = 0; i < lines; ++i) {
    const QuestionText60& line = record.QuestionLines[i];
    if (line.Length > 60)
      out += "# question line " + std::to_string(i + 1) + " is cut to its field\n";
    if (ControlAt(line.Chars, line.Length, 60) >= 0)
      out += "# question line " + std::to_string(i + 1) + " holds a control byte\n";
    out += "Q " + SourceText(line.Chars, Shown(line.Length, 60)) + "\n";
  }
  for (int n = 0; n < 4; ++n) {
    const QuestionText30& answer = record.Answers[n];
    if (answer.Length > 30) out += "# answer " + std::to_string(n + 1) + " is cut to its field\n";
    if (ControlAt(answer.Chars, answer.Length, 30) >= 0)
      out += "# answer " + std::to_string(n + 1) + " holds a control byte\n";
    out += std::to_string(n + 1) + " " + SourceText(answer.Chars, Shown(answer.Length, 30)) + "\n";
  }
  const uint8_t key = record.CorrectKey;
  if (key >= '1' && key <= '4') {
    out += "A " + std::string(1, char(key)) + "\n";
  } else {
    out += "# the correct key is not 1-4\nA " + Hex(key) + "\n";
  }
  return out;
}

std::vector<QuestionRecord> SplitQuestionFile(const std::string& bytes) {
  std::vector<QuestionRecord> records(bytes.size() / QuestionRecordSize);
  for (size_t i = 0; i < records.size(); ++i) {
    std::memcpy(&records[i], bytes.data() + i * QuestionRecordSize, QuestionRecordSize);
  }
  return records;
}

std::vector<QuestionProblem> CheckQuestionFile(const std::string& bytes) {
  std::vector<QuestionProblem> problems;
  const std::vector<QuestionRecord> records = SplitQuestionFile(bytes);
  for (size_t i = 0; i < records.size(); ++i) {
    const QuestionRecord& record = records[i];
    const int number = int(i);
    for (int q = 0; q < 2; ++q) {
      if (record.QuestionLines[q].Length > 60) {
        problems.push_back({number, "question line " + std::to_string(q + 1) + " has length " +
                                        std::to_string(record.QuestionLines[q].Length) +
                                        ", past its field of 60"});
      }
    }
    for (int n = 0; n < 4; ++n) {
      if (record.Answers[n].Length > 30) {
        problems.push_back({number, "answer " + std::to_string(n + 1) + " has length " +
                                        std::to_string(record.Answers[n].Length) +
                                        ", past its field of 30"});
      }
    }
    for (int field = 0; field < 6; ++field) {
      const bool question = field < 2;
      const uint8_t* chars =
          question ? record.QuestionLines[field].Chars : record.Answers[field - 2].Chars;
      const uint8_t length =
          question ? record.QuestionLines[field].Length : record.Answers[field - 2].Length;
      // A length past its field is a fault of its own already.
      const int at = length <= (question ? 60 : 30) ? ControlAt(chars, length, 60) : -1;
      if (at >= 0) {
        problems.push_back({number, FieldName(field) + " holds the control byte " + Hex(chars[at]) +
                                        " at character " + std::to_string(at + 1) +
                                        ", which the door would send to callers as it is"});
      }
    }
    if (record.CorrectKey < '1' || record.CorrectKey > '4') {
      problems.push_back({number, "correct key " + Hex(record.CorrectKey) + " is not 1-4"});
    }
  }
  const size_t rest = bytes.size() % QuestionRecordSize;
  if (rest != 0) {
    problems.push_back(
        {int(records.size()), "partial record of " + std::to_string(rest) + " bytes at the end"});
  }
  if (records.empty() && rest == 0) problems.push_back({0, "no records"});
  const long played = PlayedQuestionRecords(long(records.size()));
  if (played < long(records.size()) && !records.empty()) {
    problems.push_back(
        {int(played), std::to_string(records.size()) +
                          " records: the door keeps their count in 16 bits and plays " +
                          (played == 0   ? std::string("none of them")
                           : played == 1 ? std::string("only the first")
                                         : "only the first " + std::to_string(played))});
  }
  return problems;
}

long PlayedQuestionRecords(long count) {
  const int16_t last = int16_t(uint16_t(count - 1));
  return last < 0 ? 0 : long(last) + 1;
}

std::vector<EmptyText> EmptyTexts(const QuestionRecord& record) {
  std::vector<EmptyText> empty;
  if (!ShowsText(record.QuestionLines[0]) && !ShowsText(record.QuestionLines[1]))
    empty.push_back({0, "warning: the question shows no text"});
  for (int n = 0; n < 4; ++n) {
    const QuestionText30& answer = record.Answers[n];
    if (AllBlank(answer.Chars, Shown(answer.Length, 30)))
      empty.push_back({n + 1, "warning: answer " + std::to_string(n + 1) + " is empty"});
  }
  return empty;
}
