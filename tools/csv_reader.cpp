// RFC 4180 records, read byte by byte with the line and column kept for
// messages.
#include "tools/csv_reader.h"

namespace {

struct CsvCursor {
  const std::string& Text;
  size_t At = 0;
  int Line = 1;
  size_t LineStart = 0;

  bool AtEnd() const { return At >= Text.size(); }
  char Peek() const { return Text[At]; }
  // Takes one byte, counting a line at each LF.
  char Take() {
    const char c = Text[At++];
    if (c == '\n') {
      ++Line;
      LineStart = At;
    }
    return c;
  }
  // The end of a record here: CR LF, LF, or the end of the text.
  bool AtRecordEnd() const {
    return AtEnd() || Peek() == '\n' ||
           (Peek() == '\r' && At + 1 < Text.size() && Text[At + 1] == '\n');
  }
  void TakeRecordEnd() {
    if (!AtEnd() && Peek() == '\r') Take();
    if (!AtEnd()) Take();
  }
  std::string Where() const {
    return "line " + std::to_string(Line) + ", column " + std::to_string(At - LineStart + 1);
  }
};

bool ReadField(CsvCursor& in, std::string& field, std::string& error) {
  field.clear();
  if (!in.AtEnd() && in.Peek() == '"') {
    const std::string opened = in.Where();
    in.Take();
    for (;;) {
      if (in.AtEnd()) {
        error = "the quoted field begun at " + opened + " is never closed";
        return false;
      }
      const char c = in.Take();
      if (c != '"') {
        field += c;
      } else if (!in.AtEnd() && in.Peek() == '"') {
        field += in.Take();
      } else {
        break;
      }
    }
    if (!in.AtRecordEnd() && in.Peek() != ',') {
      error = "text after a closing quote at " + in.Where();
      return false;
    }
    return true;
  }
  while (!in.AtRecordEnd() && in.Peek() != ',') {
    if (in.Peek() == '"') {
      error = "a quote inside a field that is not quoted at " + in.Where();
      return false;
    }
    field += in.Take();
  }
  return true;
}

}  // namespace

bool ReadCsv(const std::string& text, std::vector<CsvRecord>& records, std::string& error) {
  records.clear();
  return ReadCsv(
      text,
      [&records](CsvRecord& record) {
        records.push_back(std::move(record));
        return true;
      },
      error);
}

bool ReadCsv(const std::string& text, const std::function<bool(CsvRecord&)>& take,
             std::string& error) {
  CsvCursor in{text};
  while (!in.AtEnd()) {
    if (in.AtRecordEnd()) {
      in.TakeRecordEnd();  // a blank line
      continue;
    }
    CsvRecord record;
    record.Line = in.Line;
    for (;;) {
      std::string field;
      if (!ReadField(in, field, error)) return false;
      record.Fields.push_back(std::move(field));
      if (in.AtRecordEnd()) break;
      in.Take();  // the comma
    }
    in.TakeRecordEnd();
    if (!take(record)) return false;
  }
  return true;
}
