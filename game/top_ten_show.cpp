// Showing the top-ten list, with the colour question before the game or the
// ENTER prompt after a new entry.
#include <string>

#include "base/door_clock.h"
#include "base/door_state.h"
#include "game/door_files.h"
#include "game/game_text.h"
#include "game/question_loop.h"
#include "game/top_ten.h"
#include "platform/dos/files.h"
#include "platform/dos/sysop_log.h"
#include "serial/carrier.h"
#include "terminal/door_input.h"
#include "terminal/door_output.h"

namespace {

// Waits up to 45-46 clock seconds for CR or, with alsoYesNo, Y or N. A
// caller who hangs up here ends the door at once: otherwise the node would
// sit on a dead line for the rest of the wait.
void WaitForAnswer(bool alsoYesNo) {
  DoorState.LastKey = 0;
  const SecondsOfDay start = SecondsOfDayNow();
  DiscardPendingKeys();
  ResumeOutput();
  for (;;) {
    DoorState.LastKey = UpperKey(PollKey());
    CheckCarrier();
    if (DoorState.LastKey == 0x0D) break;
    if (alsoYesNo && (DoorState.LastKey == 'Y' || DoorState.LastKey == 'N')) break;
    if (ElapsedSeconds(start) > 45) break;
  }
}

}  // namespace

void ShowTopTen(bool afterEntry) {
  if (!afterEntry) ClearTopTen();
  const TopTenStore store = afterEntry ? WriteTopTenFiles() : TopTenStore::Stored;
  if (store != TopTenStore::Stored) {
    // Never a congratulation without the entry in the file: the caller is
    // told why (a fault, or no fault at all: other nodes' better scores),
    // and is shown the list as the file holds it.
    WriteLineInColour(store == TopTenStore::PushedOut
                          ? "Other callers' better scores filled the list while you played."
                          : "Your entry could not be saved!",
                      4, false);
    ClearTopTen();
  }
  // Only a missing file is created: one that is there but locked or
  // unreadable still holds the list.
  if (ReadOrCreateTopTenFile() != 0) return;
  DoorNewLine();
  WriteLineInColour(DoorState.GameTitle, 2, false);
  WriteLineInColour(TopTenHeading, 2, false);
  for (int k = 1; k <= 10; ++k) {
    WriteLineInColour(TopTenEntries[k], 2, false);
    TopTenPercents[k] = EntryPercent(TopTenEntries[k]);
  }
  if (!afterEntry) {
    DoorNewLine();
    const std::string least =
        "  You must answer at least " + std::to_string(TopTenLeastAnswers) + " questions to";
    WriteLineInColour(ShortText<255>(least), 1, false);
    WriteLineInColour("   be eligible to be a top ten winner!", 1, false);
  }
  DoorNewLine();
  if (afterEntry) {
    WriteInColour("     Press your ENTER key to continue ", 1, false);
    WaitForAnswer(false);
  } else {
    WriteInColour("     Do you want ANSI/GRAPHICS? [y/n] ", 0, false);
    WaitForAnswer(true);
    if (DoorState.LastKey == 'Y') DoorState.AnsiColour = true;
  }
  DoorNewLine();
}

void EnterTopTen() {
  const int32_t answered = int32_t(DoorState.RightCount) + DoorState.WrongCount;
  if (answered <= 0) return;
  const int16_t scorePercent = int16_t(int32_t(DoorState.RightCount) * 100 / answered);
  // Other nodes may have changed the list during this game: judge the
  // score against the list as it stands.
  TakeCurrentTopTen();
  if (!BeatsTopTen(scorePercent)) {
    NoteTopTenOutcome("not above the lowest entry");
    ShowTopTen(false);
    return;
  }
  WriteLineInColour("CONGRATULATIONS... You have entered the TOP TEN WINNERS!", 1, true);
  TopTenEntries[10] = BuildTopTenEntry(scorePercent, DoorState.UserName);
  TopTenPercents[10] = uint8_t(scorePercent);
  ShowTopTen(true);
}
