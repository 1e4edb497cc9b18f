// The script format for unattended runs and scripted callers.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/script/script.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::vector<ScriptStep> steps;
  std::string error;
  if (!ParseScriptText(text, "fuzz.script", steps, error) && error.empty()) __builtin_trap();
  return 0;
}
