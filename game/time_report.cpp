#include <string>

#include "base/door_clock.h"
#include "game/time_report.h"
#include "terminal/door_output.h"

void ShowTimeReport() {
  const int16_t played = ElapsedMinutes();
  ShortText<255> line("You have been playing ");
  line.Append(std::to_string(played));
  line.Append(played == 1 ? " minute with " : " minutes with ");
  line.Append(std::to_string(MinutesLeft()));
  line.Append(" remaining.");
  WriteLineInColour(line, 6, false);
}
