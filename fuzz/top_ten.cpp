// The top-ten file as the list shows it, and as a new entry goes into it.
// The first byte picks the path: even, the list before the game (the colour
// question answered by the byte's top bit); odd, an entry of the input's
// second byte as percentage entered and the list shown and written back.
#include <cstddef>
#include <cstdint>

#include "base/door_state.h"
#include "fuzz/support/node_dir.h"
#include "game/door_files.h"
#include "game/top_ten.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const bool entering = (data[0] & 1) != 0;
  // After an entry only ENTER goes on; before the game Y or N answers.
  ResetLocalDoor(entering ? '\r' : (data[0] & 0x80) ? 'Y' : 'N');
  DoorState.UserName = "FUZZ CALLER";
  WriteNodeFile("QUORIXTG.TOP", data + 2, size - 2);
  BindSharedTextFile(TopTenFile, TopTenFileName());
  ClearTopTen();
  if (!entering) {
    ShowTopTen(false);
    return 0;
  }
  TakeCurrentTopTen();
  const int16_t percent = int16_t(data[1] % 101);
  if (!BeatsTopTen(percent)) return 0;
  const ShortText<255> entry = BuildTopTenEntry(percent, DoorState.UserName);
  TopTenEntries[10] = entry;
  TopTenPercents[10] = uint8_t(percent);
  ShowTopTen(true);
  // The list shown is the one written: highest first, the new entry in it.
  bool placed = false;
  for (int k = 1; k <= 10; ++k) {
    if (k > 1 && TopTenPercents[k] > TopTenPercents[k - 1]) __builtin_trap();
    if (TopTenEntries[k].View() == entry.View()) placed = true;
  }
  if (!placed) __builtin_trap();
  return 0;
}
