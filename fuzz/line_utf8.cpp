// A UTF-8 caller's bytes turned into CP437, split into the chunks one read
// may give (a length byte, low 6 bits, then that many bytes), and the same
// bytes sent back as UTF-8.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/lines/codings/line_utf8.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Utf8Decoder decoder;
  std::string fromCaller;
  size_t i = 0;
  while (i < size) {
    size_t length = data[i++] & 0x3F;
    if (length > size - i) length = size - i;
    decoder.Decode(data + i, length, fromCaller);
    i += length;
    // A byte gives at most one character.
    if (fromCaller.size() > i) __builtin_trap();
  }
  std::string toCaller;
  AppendCp437AsUtf8(data, size, toCaller);
  if (toCaller.size() > 3 * size) __builtin_trap();  // no glyph takes more than 3 bytes
  return 0;
}
