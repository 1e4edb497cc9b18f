// The door information file as the door reads it at start-up. The fifth
// line (the caller's rate) is made "0" in the copy written, so the caller is
// always local: a remote one would open a port that is not there. The line
// is found by the door's own text layer, so the harness and the door agree
// on where every line ends, whatever the line ends are; an end of the door
// all the same comes back here.
#include <cstddef>
#include <cstdint>
#include <string>

#include "base/door_state.h"
#include "flow/door_information.h"
#include "fuzz/support/exit_catch.h"
#include "fuzz/support/node_dir.h"
#include "game/door_files.h"
#include "platform/dos/files.h"
#include "sharefile/shared_text_file.h"

namespace {

// The byte offset in the file where the text layer's next read starts.
size_t ReadOffset(SharedTextFile& file) {
  uint32_t position = 0;
  DosSeek(file.Handle, 0, 1, position);
  return position - (file.BufEnd - file.BufPos);
}

// The offset of the fifth line's text, or npos when the file has no fifth line.
size_t FifthLineStart() {
  SharedTextFile file;
  BindSharedTextFile(file, "MVDOORS.DAT");
  if (ResetTextFile(file) != 0) return std::string::npos;
  ShortText<255> line;
  uint16_t status = 0;
  size_t start = std::string::npos;
  int read = 0;
  while (read < 4 && ReadNextTextLine(file, line, status)) ++read;
  if (read == 4 && !TextEof(file)) start = ReadOffset(file);
  CloseTextFile(file);
  return start;
}

std::string WithLocalRate(const std::string& bytes) {
  size_t start = FifthLineStart();
  if (start == std::string::npos) return bytes;
  size_t end = bytes.find_first_of(std::string("\r\n\x1a", 3), start);
  if (end == std::string::npos) end = bytes.size();
  return bytes.substr(0, start) + "0" + bytes.substr(end);
}

void ReadTheDoorFile() {
  FindDoorInformationFile();
  BindSharedTextFile(DoorInfoFile, DoorState.DoorFileName);
  ReadDoorInformation();
  if (DoorState.IsRemote) __builtin_trap();  // the rate line was made 0
  PickPortRate();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ResetLocalDoor('\r');
  WriteNodeFile("MVDOORS.DAT", data, size);
  WriteNodeFile("MVDOORS.DAT",
                WithLocalRate(std::string(reinterpret_cast<const char*>(data), size)));
  RunUntilExit(ReadTheDoorFile);
  return 0;
}
