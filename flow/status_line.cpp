#include "flow/status_line.h"

#include <string>

#include "base/caller_name.h"
#include "base/door_state.h"
#include "platform/console/adapter.h"
#include "platform/console/screen.h"

namespace {

constexpr uint8_t Blue = 1, LightGrey = 7, Yellow = 14, White = 15, Black = 0;

void WriteAt(int column, const std::string& text) {
  GotoXY(column, 1);
  ConsoleWrite(text);
}

}  // namespace

bool HasGraphicsAdapter() {
  return HasColourAdapter();
}

void DrawStatusLine() {
  TextBackground(Blue);
  if (DoorState.StatusLineSwitch >= 0) {
    const int column = WhereX();
    const int row = WhereY();
    Window(1, 25, 80, 25);
    TextColor(White);
    ClrScr();
    WriteAt(1, "User:");
    WriteAt(40, "Security:");
    WriteAt(60, "Baud:");
    TextColor(HasGraphicsAdapter() ? Yellow : LightGrey);
    WriteAt(7, PrintableName(DoorState.UserName).Str());
    WriteAt(50, std::to_string(DoorState.SecurityLevel));
    WriteAt(66, DoorState.LocalMode ? std::string("N/A") : std::to_string(DoorState.BaudRate));
    // From here on the dialogue scrolls in rows 1 to 24, above the status row.
    Window(1, 1, 80, 24);
    GotoXY(column, row - 1);
  }
  if (!DoorState.AnsiColour) TextColor(LightGrey);
  TextBackground(Black);
}
