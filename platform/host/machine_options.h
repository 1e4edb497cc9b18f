#pragma once
// The machine options: the leading arguments that start with "--", up to
// the first that does not or a lone "--". Everything after is the door's own
// command line. Parsing is pure (no file is opened, nothing is changed), so
// that a bad option ends the program before anything of the machine exists.
#include <cstdint>
#include <string>
#include <vector>

enum class ConsoleChoice { Default, Tty, None };

struct DriveMapping {
  char Letter = 'C';  // upper case
  std::string HostPath;
};

struct MachineOptions {
  std::string ComLines[4];  // empty: nothing attached at that address
  ConsoleChoice Console = ConsoleChoice::Default;
  std::string ScreenFile;
  std::string KeysFile;
  std::string LogFile;    // empty: no sysop's log
  std::string DropFile;   // empty: the door reads its own door information file
  bool RealName = false;  // --name=real
  bool NameGiven = false;
  bool Utf8Caller = false;  // --encoding=utf8
  bool EncodingGiven = false;
  double AskNameSeconds = 0;  // --ask-name: the prompt's time-out; 0: no prompt
  std::string DataDirectory;  // empty: the node folder alone
  std::string QuestionFile;   // empty: the node folder's (or the data directory's)
  std::vector<DriveMapping> Drives;
  bool VirtualClock = false;
  int StartSecondOfDay = -1;  // -1: the host's time of day at start
  bool DateGiven = false;
  int Year = 0, Month = 0, Day = 0;
  bool SeedGiven = false;
  uint32_t Seed = 0;
  int DosVersion = -1;  // -1: the machine's default
  bool HeapGiven = false;
  uint32_t HeapBytes = 0;
  bool AdapterGiven = false;
  bool ColourAdapter = true;
  double ScriptTimeoutSeconds = -1;  // -1: the default bound
  bool Help = false;
  bool Version = false;
  std::vector<std::string> DoorParameters;
};

// --ask-name without a value: a caller who types nothing this long plays
// under the door information file's name.
constexpr double DefaultAskNameSeconds = 60;

// The largest heap a real-mode PC can offer the door: 640 KiB.
constexpr uint32_t MaxHeapBytes = 655360;

// args are the arguments after the program name. On a bad option: false
// and one line for standard error in error ("quorixtg: ...; see --help").
bool ParseMachineOptions(const std::vector<std::string>& args, MachineOptions& options,
                         std::string& error);

// The line is the caller on standard input and output.
bool ComLineIsStdio(const std::string& line);

// What --help and --version print.
std::string MachineUsageText();
// Every machine option's name as typed, "--com1" to "--version".
std::vector<std::string> MachineOptionNames();
std::string MachineVersionText();
