// Waiting a fixed time for the caller's choice.
#include "base/door_clock.h"
#include "game/game_text.h"
#include "game/question_loop.h"
#include "serial/carrier.h"
#include "terminal/door_input.h"
#include "terminal/door_output.h"

void ReadChoice(const ShortText<255>& validKeys, uint8_t& result) {
  const SecondsOfDay start = SecondsOfDayNow();
  result = 0;
  DiscardPendingKeys();
  ResumeOutput();
  for (;;) {
    result = UpperKey(PollKey());
    CheckCarrier();
    if (result != 0 && validKeys.View().find(char(result)) != std::string_view::npos) break;
    if (ElapsedSeconds(start) > 10) break;
  }
}
