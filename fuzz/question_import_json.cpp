// Open Trivia DB JSON through the importer: any text read as a set gives a
// source that builds.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/support/import_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::vector<ForeignQuestion> questions;
  std::string error;
  if (ReadOpenTriviaJson(text, questions, error)) CheckImport(questions);
  return 0;
}
