// The whole door, as main() runs it: the machine built from its options,
// the door information file read, the game played with a caller whose
// bytes reach the emulated UART through a real COM line (a scripted
// caller under the telnet, raw or utf8 coding and the virtual modem), the
// sysop at the local keyboard, the top-ten update into the node folder,
// and the end of the run, which comes back here instead of ending the
// process. The clock is virtual, so answer time-outs, the run of 13 of
// them and the end of the caller's time all come within one input.
//
// The input: a set-up byte, the minutes allowed, the caller's name, then
// the caller's steps and, after 0xFF, the sysop's:
//   0xF0..0xF7  wait 3 to 24 seconds
//   0xF8        hang up (caller) / nothing (sysop)
//   0xF9        Enter
//   0xFA        the next byte typed as it is (0xFF, a telnet IAC, included)
//   below 0x14  (sysop) a function key: f1..f10, shift-f1..shift-f10
//   any other   that byte typed
// When the caller's steps run out, the caller waits long enough for 13
// time-outs and hangs up; the sysop then presses Shift+F1, so that no
// input waits for ever for a key that never comes.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "flow/door_information.h"
#include "flow/run_door.h"
#include "flow/time_allowance.h"
#include "fuzz/support/exit_catch.h"
#include "fuzz/support/node_dir.h"
#include "game/question_loop.h"
#include "platform/dos/exit.h"
#include "platform/host/core/host_pump.h"
#include "platform/host/machine.h"
#include "platform/pc/checkpoint.h"
#include "platform/pc/machine_reset.h"

namespace {

// Set-up byte.
constexpr uint8_t SetupTelnet = 0x01;
constexpr uint8_t SetupUtf8 = 0x02;
constexpr uint8_t SetupRemote = 0x04;
constexpr uint8_t SetupAnsi = 0x08;
constexpr uint8_t SetupFullList = 0x10;
constexpr uint8_t SetupListPath = 0x20;
constexpr uint8_t SetupLimits = 0x40;
constexpr uint8_t SetupBlockedUpdate = 0x80;  // a folder stands at the new list's name

constexpr uint8_t SysopSteps = 0xFF;
constexpr uint8_t EnterKey = 0xF9;
constexpr uint8_t Literal = 0xFA;
constexpr uint8_t HangUpStep = 0xF8;
constexpr uint8_t FirstWait = 0xF0;
constexpr uint8_t LastWait = 0xF7;
constexpr uint8_t FunctionKeys = 0x14;
constexpr size_t MaxNameLength = 40;

struct Input {
  const uint8_t* Data;
  size_t Size;
  size_t At = 0;
  bool Next(uint8_t& byte) {
    if (At >= Size) return false;
    byte = Data[At++];
    return true;
  }
};

std::string Hex(uint8_t byte) {
  char text[8];
  std::snprintf(text, sizeof text, "\\x%02x", byte);
  return text;
}

std::string FunctionKeyName(uint8_t key) {
  const int n = key % 20;
  return (n < 10 ? "f" : "shift-f") + std::to_string(n % 10 + 1);
}

// One side's steps in the script format, up to 0xFF or the input's end.
std::string SideScript(Input& in, bool caller) {
  std::string script;
  std::string typed;
  auto flushTyped = [&] {
    if (!typed.empty()) script += "send " + typed + "\n";
    typed.clear();
  };
  uint8_t byte;
  while (in.Next(byte) && byte != SysopSteps) {
    if (byte >= FirstWait && byte <= LastWait) {
      flushTyped();
      script += "wait " + std::to_string((byte - FirstWait + 1) * 3) + "\n";
    } else if (byte == HangUpStep) {
      flushTyped();
      if (caller) script += "hangup\n";
    } else if (byte == EnterKey) {
      typed += "\\r";
    } else if (byte == Literal) {
      if (in.Next(byte)) typed += Hex(byte);
    } else if (!caller && byte < FunctionKeys) {
      flushTyped();
      script += "key " + FunctionKeyName(byte) + "\n";
    } else {
      typed += Hex(byte);
    }
  }
  flushTyped();
  // 300 seconds cover a run of 13 time-outs of 10 seconds and their screens.
  script += caller ? "wait 300\nhangup\n" : "wait 320\nkey shift-f1\n";
  return script;
}

std::string DosLines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

std::string DoorFile(uint8_t setup, uint8_t minutes, const std::string& name) {
  const bool remote = setup & SetupRemote;
  const char* ansi = setup & SetupAnsi ? "TRUE" : "FALSE";
  return DosLines({"0",    name,   "", "", remote ? "38400" : "0",           "1", "", "", "",
                   ansi,   "20",   "", "", std::to_string(minutes % 30 + 1), "",  "", "", "",
                   "TRUE", "38400"});
}

// Thirty questions, each answered by 1: an input can make the list.
std::string QuestionFile() {
  std::string bytes;
  for (int i = 0; i < 30; ++i) {
    QuestionRecord record{};
    const std::string text = "Question " + std::to_string(i + 1) + "?";
    record.QuestionLines[0].Length = uint8_t(text.size());
    for (size_t c = 0; c < text.size(); ++c) record.QuestionLines[0].Chars[c] = uint8_t(text[c]);
    for (int a = 0; a < 4; ++a) {
      record.Answers[a].Length = 1;
      record.Answers[a].Chars[0] = uint8_t('A' + a);
    }
    record.CorrectKey = '1';
    bytes.append(reinterpret_cast<const char*>(&record), sizeof record);
  }
  return bytes;
}

// A list of ten perfect scores, as the door writes it: a game cannot beat it.
std::string FullList() {
  std::vector<std::string> lines = {">>>>>>> QUORIX TRIVIA FOR MORVANE BBS <<<<<<",
                                    "             - Top Ten Review -"};
  for (int i = 0; i < 10; ++i) {
    const std::string name = "CALLER" + std::to_string(i);
    lines.push_back("100% " + std::string(30 - name.size(), '.') + name + "..12-01-26");
  }
  return DosLines(lines);
}

// The idle pump lets virtual time pass in steps of 200 ms rather than 5:
// still never past a deadline the line or a script has, and far fewer
// rounds of idle checkpoints for the long waits a game has.
constexpr int IdleStretch = 40;
bool StretchedIdlePump(int maxBlockMs) {
  return HostPump(maxBlockMs > 0 ? maxBlockMs * IdleStretch : 0);
}

// Kept outside RunMain: the end of the door jumps over RunMain's frame.
std::vector<std::string> Arguments;
std::vector<char*> Argv;

void RunMain() {
  Argv.clear();
  for (std::string& argument : Arguments) Argv.push_back(argument.data());
  Argv.push_back(nullptr);
  int exitCode = 0;
  if (!StartMachine(int(Arguments.size()), Argv.data(),
                    {QuestionFileName, LimitsFileName, DoorInformationName}, exitCode))
    return;
  SetHostPump(StretchedIdlePump);
  RunDoor();
  ExitWithCode(0);
}

}  // namespace

// The door's end comes back here through a longjmp over the door's frames,
// so a string a frame held when the door ended (a carrier lost in the middle
// of a screen's line) is never freed: the harness's leak, not the door's,
// whose process ends there. Leak checks are off for this target; ASan and
// UBSan still stop at every fault.
extern "C" const char* __asan_default_options() {
  return "detect_leaks=0";
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  ResetMachineForTests();
  ResetLocalDoor('\r');
  Input in{data, size, 2};
  const uint8_t setup = data[0];
  uint8_t length = 0;
  in.Next(length);
  std::string name;
  uint8_t byte;
  for (size_t i = 0; i < length % (MaxNameLength + 1) && in.Next(byte); ++i) name += char(byte);

  WriteNodeFile("MVDOORS.DAT", DoorFile(setup, data[1], name));
  WriteNodeFile("QUORIXTG.DAT", QuestionFile());
  const char* list = setup & SetupListPath ? "LIST.BBS" : "QUORIXTG.TOP";
  RemoveNodeFile("LIST.BBS");
  RemoveNodeFile("QUORIXTG.TOP");
  RemoveNodeFile("door.log");
  if (setup & SetupFullList) WriteNodeFile(list, FullList());
  std::error_code ignored;
  const char* newList = setup & SetupListPath ? "LIST.$TT" : "QUORIXTG.$TT";
  std::filesystem::remove("LIST.$TT", ignored);
  std::filesystem::remove("QUORIXTG.$TT", ignored);
  if (setup & SetupBlockedUpdate) std::filesystem::create_directory(newList, ignored);
  if (setup & SetupLimits) {
    WriteNodeFile("QUORIXTG.LMT", DosLines({"10,5", "20,25"}));
  } else {
    RemoveNodeFile("QUORIXTG.LMT");
  }
  WriteNodeFile("caller.txt", SideScript(in, true));
  WriteNodeFile("keys.txt", SideScript(in, false));

  Arguments = {"quorixtg",        "--clock=virtual@12:00:00", "--date=2026-12-22", "--console=none",
               "--keys=keys.txt", "--log=door.log",           "--seed=1",          "--drive=C:."};
  if (setup & SetupRemote) {
    std::string line = "--com1=script:caller.txt";
    line += setup & SetupTelnet ? ",telnet" : ",raw";
    if (setup & SetupUtf8) line += ",utf8";
    Arguments.push_back(line);
  }
  if (setup & SetupListPath) {
    Arguments.insert(Arguments.end(), {"--", "/P", "C:\\LIST"});
  }
  RunUntilExit(RunMain);
  // QX_FUZZ_SHOW_LOG=1 shows what each input made of the run.
  if (std::getenv("QX_FUZZ_SHOW_LOG")) {
    std::ifstream log("door.log");
    std::cerr << log.rdbuf();
  }
  return 0;
}
