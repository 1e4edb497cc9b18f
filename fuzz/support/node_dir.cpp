#include "fuzz/support/node_dir.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "base/door_clock.h"
#include "base/door_state.h"
#include "game/door_files.h"
#include "platform/console/keyboard.h"
#include "platform/console/screen.h"
#include "platform/dos/exit.h"
#include "platform/dos/files.h"
#include "platform/dos/params.h"
#include "platform/pc/checkpoint.h"
#include "platform/pc/clock.h"
#include "tests/support/door_reset.h"

namespace {

std::string NodePath;
uint8_t KeyAnswer = '\r';
std::string TypedKeys;
size_t NextTypedKey = 0;

void RemoveNodeDirectory() {
  std::error_code ignored;
  std::filesystem::current_path("/", ignored);
  std::filesystem::remove_all(NodePath, ignored);
}

// A key typed at every pump counts as progress, so the idle pumps that let
// virtual time pass would never come: each pump lets a millisecond pass too.
bool TypeAnswer(int maxBlockMs) {
  ClockAdvance(maxBlockMs > 0 ? maxBlockMs : 1);
  if (KeyPressed()) return true;
  if (NextTypedKey < TypedKeys.size()) {
    PushKey(uint8_t(TypedKeys[NextTypedKey++]), 0);
  } else {
    PushKey(KeyAnswer, 0);
  }
  return true;
}

void CloseDoorFile(SharedTextFile& file) {
  file.Handle = NoHandle;
  file.Mode = TextFileMode::Closed;
}

}  // namespace

void EnterNodeDirectory() {
  if (!NodePath.empty()) return;
  char pattern[] = "/tmp/qx_fuzz_XXXXXX";
  if (mkdtemp(pattern) == nullptr) std::abort();
  NodePath = pattern;
  std::filesystem::current_path(NodePath);
  std::atexit(RemoveNodeDirectory);
}

void ResetLocalDoor(uint8_t keyAnswer) {
  EnterNodeDirectory();
  CloseAllDosHandles();
  CloseDoorFile(DoorInfoFile);
  CloseDoorFile(TopTenFile);
  CloseDoorFile(LimitsFile);
  QuestionFileHandle = NoHandle;
  ResetDoorForTest();
  ResetExitState();
  UseVirtualClock(12 * 3600, 2026, 12, 22);
  KeyAnswer = keyAnswer;
  TypedKeys.clear();
  NextTypedKey = 0;
  SetHostPump(TypeAnswer);
  SetLocalPlay();
  DoorState.IsRemote = false;
}

void TypeKeys(const std::string& keys) {
  TypedKeys = keys;
  NextTypedKey = 0;
}

void WriteNodeFile(const std::string& name, const uint8_t* data, size_t size) {
  std::ofstream out(name, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
}

void WriteNodeFile(const std::string& name, const std::string& bytes) {
  WriteNodeFile(name, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

void RemoveNodeFile(const std::string& name) {
  std::error_code ignored;
  std::filesystem::remove(name, ignored);
}
