// The whole-number rule of the door's text files, on any text of up to 255
// bytes.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "base/number_text.h"
#include "flow/door_information.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 255) return 0;
  ShortText<255> text(std::string_view(reinterpret_cast<const char*>(data), size));
  ShortText<255> trimmed = TrimSpaces(text);
  if (trimmed.Length > text.Length) __builtin_trap();
  bool ok = false;
  int32_t parsed = ParseNumber(text, ok);
  bool trimmedOk = false;
  ParseNumber(trimmed, trimmedOk);
  int32_t value = TextToNumber(text);
  // A number that reads has one value whichever way it is asked for.
  if (ok && value != parsed) __builtin_trap();
  return 0;
}
