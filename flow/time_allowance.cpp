#include "flow/time_allowance.h"

#include <string_view>

#include "base/door_state.h"
#include "base/number_text.h"
#include "game/door_files.h"
#include "platform/dos/exit.h"

namespace {

// One line of the limits file: level, comma, minutes. True with the minutes
// when the level is the caller's and both numbers read.
bool MinutesForLevel(const ShortText<255>& line, int16_t level, int16_t& minutes) {
  std::string_view text = line.View();
  size_t comma = text.find(',');
  std::string_view levelText =
      comma == std::string_view::npos ? std::string_view() : text.substr(0, comma);
  bool ok = false;
  int32_t lineLevel = ParseNumber(ShortText<255>(levelText), ok);
  if (!ok || static_cast<int16_t>(lineLevel) != level) return false;
  int32_t lineMinutes = ParseNumber(ShortText<255>(text.substr(comma + 1)), ok);
  if (!ok) return false;
  minutes = static_cast<int16_t>(lineMinutes);
  return true;
}

}  // namespace

void LookUpTimeLimit() {
  if (ResetTextFile(LimitsFile) != 0) {
    CloseTextFile(LimitsFile);
    return;
  }
  ShortText<255> line;
  uint16_t status = 0;
  while (ReadNextTextLine(LimitsFile, line, status)) {
    int16_t minutes = 0;
    if (MinutesForLevel(TrimSpaces(line), DoorState.SecurityLevel, minutes)) {
      DoorState.MinutesAllowed = minutes;
      break;
    }
  }
  if (status != 0) FatalIoStop(status, LimitsFileName);
  CloseTextFile(LimitsFile);
}
