#include "platform/dos/standard_error.h"
#include "platform/console/cp437.h"

#include <cstdio>

namespace {

StandardErrorWriter Writer = nullptr;

}  // namespace

void WriteStandardErrorLine(const std::string& line) {
  const std::string shown = ControlBytesShown(line);
  if (Writer) {
    Writer(shown);
    return;
  }
  std::fprintf(stderr, "%s\n", shown.c_str());
  std::fflush(stderr);
}

void SetStandardErrorWriter(StandardErrorWriter writer) {
  Writer = writer;
}
