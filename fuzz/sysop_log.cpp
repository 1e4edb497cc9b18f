// The sysop's log as the door writes it: a caller's name, a top-ten entry,
// a DOS file name and a host path of any bytes and any length go through
// the events' wording and the host's line writer into a real file, which
// must then hold whole lines only: each ended by LF, no control byte in
// it, none past the line bound.
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>

#include <unistd.h>

#include "fuzz/support/node_dir.h"
#include "platform/dos/sysop_log.h"
#include "platform/host/core/sysop_log_file.h"

namespace {

// The writer's bound on a line, and its LF.
constexpr size_t MaxLine = 2000 + 1;

struct Input {
  const uint8_t* Data;
  size_t Size;
  size_t At = 0;
  // The next text: a length byte (0xFF takes the rest of the input), then
  // that many bytes.
  std::string Text() {
    if (At >= Size) return {};
    size_t length = Data[At++];
    if (length == 0xFF || length > Size - At) length = Size - At;
    std::string text(reinterpret_cast<const char*>(Data + At), length);
    At += length;
    return text;
  }
};

void CheckWholeLines() {
  std::ifstream file("fuzz.log", std::ios::binary);
  std::stringstream bytes;
  bytes << file.rdbuf();
  const std::string log = bytes.str();
  if (!log.empty() && log.back() != '\n') __builtin_trap();
  size_t lineStart = 0;
  for (size_t i = 0; i < log.size(); ++i) {
    const auto byte = static_cast<unsigned char>(log[i]);
    if (byte == '\n') {
      if (i + 1 - lineStart > MaxLine) __builtin_trap();
      lineStart = i + 1;
    } else if (byte < 0x20 || byte == 0x7F) {
      __builtin_trap();
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  EnterNodeDirectory();
  if (truncate("fuzz.log", 0) != 0) RemoveNodeFile("fuzz.log");
  std::string error;
  if (!OpenSysopLog("fuzz.log", error)) __builtin_trap();
  Input in{data, size, 1};
  const uint8_t events = data[0];
  const std::string name = in.Text();
  const std::string line = in.Text();
  const std::string lines[4] = {line, "", "", ""};
  SetSysopLogLines(lines);
  SetSysopLogNode(events & 0x0F);
  LogCallerStart(name, events & 0x80, events & 0x03, long(events) * 1000 - 1000);
  if (events & 0x04) LogTopTenEntry(events & 0x08, in.Text(), in.Text());
  if (events & 0x08) NoteTopTenPending(in.Text());
  if (events & 0x02) LogColourCopyBehind(in.Text().c_str(), in.Text());
  if (events & 0x10) {
    const std::string dosName = in.Text();
    LogFileFailure("create", dosName.c_str(), in.Text(), uint16_t(events));
  }
  if (events & 0x20) LogShortWrite(in.Text().c_str(), in.Text(), events, 512);
  if (events & 0x40) NoteRunFailure(in.Text());
  const int16_t right = int16_t(events * 3), wrong = int16_t(events & 0x1F);
  NoteGameScore(&right, &wrong);
  if (events & 0x01) NoteTopTenOutcome(in.Text());
  LogSysopEvent(in.Text());
  LogRunEnd(events);
  CheckWholeLines();
  return 0;
}
