// The door's own command line.
#include "platform/dos/params.h"

namespace {

std::string ProgramName;
std::vector<std::string> Parameters;

}  // namespace

void SetDoorParameters(const std::string& programName, const std::vector<std::string>& params) {
  ProgramName = programName;
  Parameters = params;
}

int ParamCount() {
  return static_cast<int>(Parameters.size());
}

std::string ParamStr(int index) {
  if (index == 0) return ProgramName;
  if (index < 0 || index > ParamCount()) return {};
  return Parameters[static_cast<size_t>(index - 1)];
}
