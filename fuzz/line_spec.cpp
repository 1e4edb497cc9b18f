// A COM line as its machine option gives it, on its own.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/lines/base/line_spec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  LineSpec lineSpec;
  std::string error;
  if (ParseLineSpec(text, lineSpec, error)) {
    if (lineSpec.Kind == LineKind::Listen || lineSpec.Kind == LineKind::Connect) {
      if (lineSpec.Port < 0 || lineSpec.Port > 65535) __builtin_trap();
      LineAddressText(lineSpec.Host, lineSpec.Port);
    }
  } else if (error.empty()) {
    __builtin_trap();  // a refusal always says why
  }
  return 0;
}
