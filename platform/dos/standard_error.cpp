#include "platform/dos/standard_error.h"

#include <cstdio>

namespace {

StandardErrorWriter Writer = nullptr;

}  // namespace

void WriteStandardErrorLine(const std::string& line) {
  std::string shown = line;
  for (char& c : shown) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
  }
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
