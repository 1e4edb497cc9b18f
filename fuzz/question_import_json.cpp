// Open Trivia DB JSON through the importer: any text read as a set gives a
// source that builds.
#include "fuzz/support/import_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzImport(data, size, ReadOpenTriviaJson);
  return 0;
}
