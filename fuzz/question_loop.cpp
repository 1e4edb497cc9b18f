// The question loop on any question file, a caller typing the keys the
// input begins with: its first byte is how many (up to 31), then the keys,
// then the file. After the keys the caller quits.
#include <cstddef>
#include <cstdint>
#include <string>

#include "base/door_state.h"
#include "fuzz/support/node_dir.h"
#include "game/door_files.h"
#include "game/question_loop.h"
#include "platform/dos/files.h"
#include "platform/pc/random.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const size_t keyCount = data[0] & 0x1F;
  if (size < 1 + keyCount) return 0;
  ResetLocalDoor('Q');
  SetRandomSeed(data[0]);
  Randomize();
  TypeKeys(std::string(reinterpret_cast<const char*>(data + 1), keyCount));
  WriteNodeFile("QUORIXTG.DAT", data + 1 + keyCount, size - 1 - keyCount);
  // Opened and sized as the door opens it at start-up.
  uint16_t handle = NoHandle;
  if (DosOpen("QUORIXTG.DAT", 0x20, handle) != 0) __builtin_trap();
  QuestionFileHandle = handle;
  uint32_t fileSize = 0;
  if (DosFileSize(handle, fileSize) != 0) __builtin_trap();
  DoorState.LastQuestion = int16_t(int32_t(fileSize / QuestionRecordSize) - 1);
  PlayQuestions();
  DosClose(handle);
  QuestionFileHandle = NoHandle;
  return 0;
}
