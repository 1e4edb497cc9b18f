// Building the machine from the machine options, and taking it down at exit.
#include "platform/host/machine.h"
#include "platform/console/cp437.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "platform/console/adapter.h"
#include "platform/console/screen.h"
#include "platform/console/screen_text.h"
#include "platform/dos/dos_names.h"
#include "platform/dos/exit.h"
#include "platform/dos/files.h"
#include "platform/dos/params.h"
#include "platform/dos/stand_in_files.h"
#include "platform/dos/standard_error.h"
#include "platform/dos/sysop_log.h"
#include "platform/dos/system.h"
#include "platform/host/ask_name_option.h"
#include "platform/host/caller_wait.h"
#include "platform/host/core/host_pump.h"
#include "platform/host/core/machine_stop.h"
#include "platform/host/core/signals.h"
#include "platform/host/core/sysop_log_file.h"
#include "platform/host/drop_file_option.h"
#include "platform/host/line_kinds.h"
#include "platform/host/machine_options.h"
#include "platform/lines/registry/com_lines.h"
#include "platform/localterm/local_terminal.h"
#include "platform/pc/checkpoint.h"
#include "platform/pc/clock.h"
#include "platform/pc/delay.h"
#include "platform/pc/heap.h"
#include "platform/pc/random.h"
#include "platform/script/keyboard_script.h"
#include "platform/script/script_runner.h"

namespace {

std::string ScreenFileAtExit;
bool LocalTerminalStarted = false;
// Lines for standard error while the local terminal draws on the same
// terminal: written once it has given the terminal back.
std::vector<std::string> HeldErrorLines;

void HoldErrorLine(const std::string& line) {
  HeldErrorLines.push_back(line);
}

// One line on standard error, whatever the arguments quoted in it hold;
// the line as written.
std::string Say(const std::string& line) {
  constexpr size_t MaxLine = 300;
  std::string shown =
      ControlBytesShown(line.size() > MaxLine ? line.substr(0, MaxLine) + "..." : line);
  std::fprintf(stderr, "%s\n", shown.c_str());
  return shown;
}

bool Refuse(const std::string& line, int& exitCode) {
  const std::string shown = Say(line);
  exitCode = MachineErrorExit;
  NoteRunFailure(ErrorReason(shown));
  LogRunEnd(exitCode);
  return false;
}

// A host path as given, made absolute against the directory the machine
// started in, so that it means the same at exit.
std::string Absolute(const std::string& path) {
  if (path.empty() || path[0] == '/') return path;
  char* cwd = getcwd(nullptr, 0);
  if (!cwd) return path;
  std::string full = std::string(cwd) + "/" + path;
  std::free(cwd);
  return full;
}

void ShutDownMachine() {
  StopKeyboardScript();
  if (LocalTerminalStarted) {
    LocalTerminalStarted = false;
    StopLocalTerminal();
    SetStandardErrorWriter(nullptr);
    for (const std::string& line : HeldErrorLines) WriteStandardErrorLine(line);
    HeldErrorLines.clear();
  }
  if (!ScreenFileAtExit.empty() && !WriteScreenFile(ScreenFileAtExit)) {
    std::fprintf(stderr, "quorixtg: cannot write the screen file %s\n", ScreenFileAtExit.c_str());
  }
  DetachComLines();
}

// The machine's last steps at an end through the exit chain: the end event
// is the last line the run writes to the log.
void ShutDownAtExit() {
  ShutDownMachine();
  LogRunEnd(ExitCode);
}

void StartClock(const MachineOptions& o) {
  if (!o.VirtualClock) return;
  std::time_t t = std::time(nullptr);
  std::tm local = {};
  localtime_r(&t, &local);
  int second = o.StartSecondOfDay >= 0
                   ? o.StartSecondOfDay
                   : local.tm_hour * 3600 + local.tm_min * 60 + std::min(local.tm_sec, 59);
  if (o.DateGiven) {
    UseVirtualClock(second, o.Year, o.Month, o.Day);
  } else {
    UseVirtualClock(second, local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
  }
}

bool MapDrives(const MachineOptions& o, int& exitCode) {
  for (const DriveMapping& drive : o.Drives) {
    std::string path = Absolute(drive.HostPath);
    struct stat info = {};
    if (stat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
      return Refuse("quorixtg: --drive=" + std::string(1, drive.Letter) + ":" + drive.HostPath +
                        ": no such directory",
                    exitCode);
    }
    MapDrive(drive.Letter, path);
  }
  return true;
}

// --data and --questions: the installed files serve a node folder that has
// none of its own (--questions whatever it has).
bool PlaceDataFiles(const MachineOptions& o, const DoorFileNames& names, int& exitCode) {
  struct stat info = {};
  if (!o.DataDirectory.empty()) {
    std::string directory = Absolute(o.DataDirectory);
    if (stat(directory.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
      return Refuse("quorixtg: --data=" + o.DataDirectory + ": no such directory", exitCode);
    }
    FallBackFile(names.Questions, directory);
    FallBackFile(names.Limits, directory);
  }
  if (!o.QuestionFile.empty()) {
    std::string file = Absolute(o.QuestionFile);
    if (stat(file.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
      return Refuse("quorixtg: --questions=" + o.QuestionFile + ": no such file", exitCode);
    }
    StandInFile(names.Questions, file);
  }
  return true;
}

// The keyboard script is read before anything starts, so that a fault in
// it is reported on a terminal that is still as it was.
bool ReadKeys(const MachineOptions& o, std::vector<ScriptStep>& steps, int& exitCode) {
  if (o.KeysFile.empty()) return true;
  std::string error;
  if (!ParseScript(o.KeysFile, steps, error) || !CheckScriptSide(steps, false, o.KeysFile, error)) {
    return Refuse("quorixtg: " + error, exitCode);
  }
  return true;
}

}  // namespace

bool StartMachine(int argc, char** argv, const DoorFileNames& names, int& exitCode) {
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
  MachineOptions o;
  std::string error;
  if (!ParseMachineOptions(args, o, error)) return Refuse(error, exitCode);
  if (o.Help || o.Version) {
    std::fputs(o.Help ? MachineUsageText().c_str() : MachineVersionText().c_str(), stdout);
    std::fflush(stdout);
    exitCode = 0;
    return false;
  }

  // The log opens first, so that every later refusal is in it too. A log
  // that cannot be opened costs the run its log, never the caller's game.
  if (!o.LogFile.empty()) {
    if (LogPathNamesNoFile(o.LogFile, error)) return Refuse("quorixtg: " + error, exitCode);
    if (!OpenSysopLog(o.LogFile, error)) Say("quorixtg: " + error + "; playing on without a log");
  }
  if (!o.DropFile.empty() && !TakeDropFile(o, names.DoorInformation, error)) {
    return Refuse(error, exitCode);
  }
  SetSysopLogLines(o.ComLines);
  SetSysopLogLineFacts(ComLineCallerAddress, ComLineDropCause);

  bool stdioLine = false;
  for (const std::string& line : o.ComLines) stdioLine = stdioLine || ComLineIsStdio(line);
  bool terminals = isatty(STDIN_FILENO) && isatty(STDOUT_FILENO);
  bool tty = o.Console == ConsoleChoice::Tty ||
             (o.Console == ConsoleChoice::Default && terminals && !stdioLine);
  if (stdioLine && o.Console == ConsoleChoice::Tty) {
    return Refuse(
        "quorixtg: --console=tty cannot share standard input and output with the "
        "drop file's stdio line",
        exitCode);
  }
  if (tty && !terminals) {
    return Refuse("quorixtg: --console=tty needs standard input and output to be a terminal",
                  exitCode);
  }

  std::vector<ScriptStep> keys;
  if (!ReadKeys(o, keys, exitCode)) return false;

  SetDoorParameters(argc > 0 ? argv[0] : "quorixtg", o.DoorParameters);
  StartClock(o);
  if (!MapDrives(o, exitCode) || !PlaceDataFiles(o, names, exitCode)) return false;
  if (o.DosVersion > 0) SetDosVersion(static_cast<uint8_t>(o.DosVersion));
  if (o.HeapGiven) SetHeapSize(o.HeapBytes);
  if (o.AdapterGiven) SetColourAdapter(o.ColourAdapter);
  if (o.SeedGiven) SetRandomSeed(o.Seed);
  if (o.ScriptTimeoutSeconds > 0) SetScriptStepBound(o.ScriptTimeoutSeconds);
  ResetScreen();
  SetHostPump(HostPump);
  SetHostSend(HostSendHeld);
  SetTransmitHeldUntil(HostTransmitHeldUntilMs);
  InstallMachineStopStep();
  SetMachineShutdown(ShutDownAtExit);
  InstallSignalHandlers();
  SetStdioHangup(stdioLine);
  SetLinesEndedTest(ComLinesAllEnded);

  if (tty) {
    if (!StartLocalTerminal(error)) return Refuse("quorixtg: " + error, exitCode);
    LocalTerminalStarted = true;
    if (isatty(STDERR_FILENO)) SetStandardErrorWriter(HoldErrorLine);
  }
  std::string doorText;
  if (o.AskNameSeconds > 0 && !ReadDoorInformationForName(names.DoorInformation, doorText, error)) {
    ShutDownMachine();
    return Refuse(error, exitCode);
  }
  RegisterLineTransports();
  for (int com = 1; com <= 4; ++com) {
    const std::string& line = o.ComLines[com - 1];
    if (line.empty()) continue;
    if (!AttachComLine(com, line, error)) {
      ShutDownMachine();
      // The line's own message names its option already.
      return Refuse("quorixtg: " + error, exitCode);
    }
  }
  // A listen line's caller must be there before the door starts: with no
  // carrier the door's first check would end the run at once.
  WaitForLineCallers();
  if (o.AskNameSeconds > 0 &&
      !AskCallerNameForDoor(o.AskNameSeconds, names.DoorInformation, doorText, error)) {
    ShutDownMachine();
    return Refuse("quorixtg: --ask-name: " + error, exitCode);
  }
  if (!o.KeysFile.empty()) StartKeyboardScript(std::move(keys), o.KeysFile);
  ScreenFileAtExit = Absolute(o.ScreenFile);
  return true;
}
