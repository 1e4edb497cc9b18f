// The shared text layer reading any bytes line by line to the end.
#include <cstddef>
#include <cstdint>

#include "fuzz/support/node_dir.h"
#include "sharefile/shared_text_file.h"

namespace {
SharedTextFile File;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  EnterNodeDirectory();
  WriteNodeFile("FUZZ.TXT", data, size);
  BindSharedTextFile(File, "FUZZ.TXT");
  SetOpenMode(ReadDenyWrite);
  if (ResetTextFile(File) != 0) __builtin_trap();
  // Each line takes at least one byte, so the lines are no more than the bytes.
  size_t lines = 0;
  while (!TextEof(File)) {
    ShortText<255> line;
    if (ReadTextLine(File, line) != 0) __builtin_trap();
    if (++lines > size) __builtin_trap();
  }
  CloseTextFile(File);
  return 0;
}
