// The machine options: the input is the argument list, NUL between arguments.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/host/machine_options.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<std::string> args;
  std::string arg;
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == 0) {
      args.push_back(arg);
      arg.clear();
    } else {
      arg += char(data[i]);
    }
  }
  if (size > 0) args.push_back(arg);
  MachineOptions options;
  std::string error;
  const bool ok = ParseMachineOptions(args, options, error);
  if (!ok && error.empty()) __builtin_trap();  // a refusal always says why
  if (ok) {
    for (const std::string& line : options.ComLines) ComLineIsStdio(line);
  }
  return 0;
}
