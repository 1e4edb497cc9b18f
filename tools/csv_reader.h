#pragma once
// A reader of comma-separated values as RFC 4180 has them: fields apart by
// commas, records by CR LF (or LF alone), a field in double quotes holding
// commas, line ends and quotes written twice.
#include <functional>
#include <string>
#include <vector>

struct CsvRecord {
  int Line = 0;  // the source line the record starts on, from 1
  std::vector<std::string> Fields;
};

// The records of a whole text (blank lines skipped); false, with the line
// and column of the fault in error, on a quote that does not belong: one
// inside an unquoted field, text after a closing quote, or no closing quote.
bool ReadCsv(const std::string& text, std::vector<CsvRecord>& records, std::string& error);
// The same, each record handed to take as it is read, so that a large text
// is never held as records; take returns false to stop the reading there
// (error then left as take set it).
bool ReadCsv(const std::string& text, const std::function<bool(CsvRecord&)>& take,
             std::string& error);
