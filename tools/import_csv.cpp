// CSV question sets: a header line, then one question a record.
#include "text/nearest_cp437.h"
#include "tools/csv_reader.h"
#include "tools/question_import.h"

namespace {

const char* const CsvHeader = "question,correct,wrong1,wrong2,wrong3";

}  // namespace

bool ReadQuestionCsv(const std::string& text, std::vector<ForeignQuestion>& questions,
                     std::string& error) {
  questions.clear();
  std::vector<CsvRecord> records;
  if (!ReadCsv(WithoutByteOrderMark(text), records, error)) return false;
  const std::vector<std::string> header = {"question", "correct", "wrong1", "wrong2", "wrong3"};
  if (records.empty() || records[0].Fields != header) {
    error = std::string("the first line must be the header ") + CsvHeader;
    return false;
  }
  for (size_t i = 1; i < records.size(); ++i) {
    const CsvRecord& record = records[i];
    ForeignQuestion q;
    q.Position = "line " + std::to_string(record.Line);
    if (record.Fields.size() != 5) {
      q.Fault = std::to_string(record.Fields.size()) + " fields, where the header has 5";
    } else {
      q.Question = record.Fields[0];
      q.Correct = record.Fields[1];
      q.Wrong.assign(record.Fields.begin() + 2, record.Fields.end());
    }
    questions.push_back(std::move(q));
  }
  return true;
}
