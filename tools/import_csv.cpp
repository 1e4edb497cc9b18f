// CSV question sets: a header line, then one question a record.
#include <iterator>

#include "text/nearest_cp437.h"
#include "tools/csv_reader.h"
#include "tools/question_import.h"

namespace {

const char* const CsvHeader = "question,correct,wrong1,wrong2,wrong3";

}  // namespace

bool ReadQuestionCsv(const std::string& text, const QuestionSink& take, std::string& error) {
  const std::vector<std::string> header = {"question", "correct", "wrong1", "wrong2", "wrong3"};
  bool headed = false;
  const auto question = [&](CsvRecord& record) {
    if (!headed) {
      headed = record.Fields == header;
      if (!headed) error = std::string("the first line must be the header ") + CsvHeader;
      return headed;
    }
    ForeignQuestion q;
    q.Position = "line " + std::to_string(record.Line);
    if (record.Fields.size() != 5) {
      q.Fault = std::to_string(record.Fields.size()) + " fields, where the header has 5";
    } else {
      q.Question = std::move(record.Fields[0]);
      q.Correct = std::move(record.Fields[1]);
      q.Wrong.assign(std::make_move_iterator(record.Fields.begin() + 2),
                     std::make_move_iterator(record.Fields.end()));
    }
    take(std::move(q));
    return true;
  };
  // The text is read where it lies unless a byte order mark must go first.
  const bool marked = text.rfind("\xEF\xBB\xBF", 0) == 0;
  if (!ReadCsv(marked ? WithoutByteOrderMark(text) : text, question, error)) return false;
  if (!headed) error = std::string("the first line must be the header ") + CsvHeader;
  return headed;
}

bool ReadQuestionCsv(const std::string& text, std::vector<ForeignQuestion>& questions,
                     std::string& error) {
  questions.clear();
  return ReadQuestionCsv(
      text, [&questions](ForeignQuestion&& q) { questions.push_back(std::move(q)); }, error);
}
