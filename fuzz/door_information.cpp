// The door information file as the door reads it at start-up. The fifth
// line (the caller's rate) is made "0" in the copy written, so the caller is
// always local: a remote one would open a port and may end the program.
#include <cstddef>
#include <cstdint>
#include <string>

#include "base/door_state.h"
#include "flow/door_information.h"
#include "fuzz/support/node_dir.h"
#include "game/door_files.h"

namespace {

// Where the rate line lies in bytes read as the text layer reads them:
// lines end at CR (one LF after it is part of the end), ^Z ends the data.
std::string WithLocalRate(const uint8_t* data, size_t size) {
  std::string bytes(reinterpret_cast<const char*>(data), size);
  size_t start = 0;
  for (int line = 1; line < 5; ++line) {
    size_t end = bytes.find_first_of("\r\x1a", start);
    if (end == std::string::npos || bytes[end] == '\x1a') return bytes;  // no fifth line
    start = end + 1;
    if (start < bytes.size() && bytes[start] == '\n') ++start;
  }
  size_t end = bytes.find_first_of("\r\x1a", start);
  if (end == std::string::npos) end = bytes.size();
  return bytes.substr(0, start) + "0" + bytes.substr(end);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ResetLocalDoor('\r');
  WriteNodeFile("MVDOORS.DAT", WithLocalRate(data, size));
  FindDoorInformationFile();
  BindSharedTextFile(DoorInfoFile, DoorState.DoorFileName);
  ReadDoorInformation();
  if (DoorState.IsRemote) __builtin_trap();  // the rate line was made 0
  PickPortRate();
  return 0;
}
