// A COM line as its machine option gives it, on its own.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/host/line_spec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  LineSpec spec;
  std::string error;
  if (ParseLineSpec(text, spec, error)) {
    if (spec.Kind == LineKind::Listen || spec.Kind == LineKind::Connect) {
      if (spec.Port < 0 || spec.Port > 65535) __builtin_trap();
      LineAddressText(spec.Host, spec.Port);
    }
  } else if (error.empty()) {
    __builtin_trap();  // a refusal always says why
  }
  return 0;
}
