// The RFC 4180 reader: records it reads, written back with every field
// quoted, read again as the same records.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/csv_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::vector<CsvRecord> records;
  std::string error;
  if (!ReadCsv(text, records, error)) {
    if (error.empty()) __builtin_trap();
    return 0;
  }
  std::string written;
  for (const CsvRecord& record : records) {
    for (size_t i = 0; i < record.Fields.size(); ++i) {
      written += i ? ",\"" : "\"";
      for (char c : record.Fields[i]) written += c == '"' ? std::string("\"\"") : std::string(1, c);
      written += "\"";
    }
    written += "\r\n";
  }
  std::vector<CsvRecord> again;
  if (!ReadCsv(written, again, error) || again.size() != records.size()) __builtin_trap();
  for (size_t i = 0; i < records.size(); ++i) {
    if (again[i].Fields != records[i].Fields) __builtin_trap();
  }
  return 0;
}
