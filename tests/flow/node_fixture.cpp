#include "node_fixture.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "base/door_state.h"
#include "platform/console/keyboard.h"
#include "platform/console/screen.h"
#include "platform/dos/files.h"
#include "platform/dos/params.h"
#include "platform/pc/checkpoint.h"
#include "platform/pc/clock.h"
#include "tests/support/door_reset.h"

NodeFixture::NodeFixture() {
  char pattern[] = "/tmp/qx_flow_XXXXXX";
  Path = mkdtemp(pattern);
  OldDirectory = std::filesystem::current_path().string();
  std::filesystem::current_path(Path);
  ResetDoorForTest();
}

NodeFixture::~NodeFixture() {
  CloseAllDosHandles();
  std::filesystem::current_path(OldDirectory);
  std::error_code ignored;
  std::filesystem::remove_all(Path, ignored);
}

void NodeFixture::Write(const std::string& name, const std::string& bytes) const {
  std::ofstream out(Path + "/" + name, std::ios::binary);
  out << bytes;
}

std::string DosLines(std::initializer_list<const char*> lines) {
  std::string text;
  for (const char* line : lines) {
    text += line;
    text += "\r\n";
  }
  return text;
}
