// The limits file, looked up for a caller whose security level is the
// input's first two bytes; the rest is the file.
#include <cstddef>
#include <cstdint>

#include "base/door_clock.h"
#include "base/door_state.h"
#include "flow/time_allowance.h"
#include "fuzz/support/node_dir.h"
#include "game/door_files.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  ResetLocalDoor('\r');
  DoorState.SecurityLevel = int16_t(uint16_t(data[0] | (data[1] << 8)));
  WriteNodeFile("QUORIXTG.LMT", data + 2, size - 2);
  BindSharedTextFile(LimitsFile, "QUORIXTG.LMT");
  LookUpTimeLimit();
  MinutesLeft();
  return 0;
}
