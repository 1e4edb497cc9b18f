// Parsing the machine options into MachineOptions.
#include "platform/host/machine_options.h"
#include "platform/console/cp437.h"

#include <cstdlib>
#include <iterator>

#include "platform/lines/base/line_spec.h"
#include "platform/lines/registry/com_lines.h"

namespace {

// An option quoted in a message is cut, so that an argument of any length
// still gives one readable line.
constexpr size_t QuotedOptionLimit = 80;

std::string Quoted(const std::string& arg) {
  if (arg.size() <= QuotedOptionLimit) return arg;
  return arg.substr(0, QuotedOptionLimit) + "...";
}

// Control characters in a quoted argument would break the one line (or
// drive the terminal), so they show as '?'.
bool Fail(std::string& error, const std::string& what) {
  error = ControlBytesShown("quorixtg: " + what + "; see --help");
  return false;
}

bool BadValue(std::string& error, const std::string& arg, const char* expected) {
  return Fail(error, "bad option " + Quoted(arg) + " (" + expected + ")");
}

bool AllDigits(const std::string& text) {
  if (text.empty()) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// A whole decimal number from 0 to limit, digits only.
bool ReadWhole(const std::string& text, uint64_t limit, uint64_t& value) {
  if (!AllDigits(text)) return false;
  uint64_t v = 0;
  for (char c : text) {
    v = v * 10 + static_cast<uint64_t>(c - '0');
    if (v > limit) return false;
  }
  value = v;
  return true;
}

bool ReadTwoDigits(const std::string& text, size_t at, int limit, int& value) {
  if (at + 2 > text.size()) return false;
  char a = text[at], b = text[at + 1];
  if (a < '0' || a > '9' || b < '0' || b > '9') return false;
  value = (a - '0') * 10 + (b - '0');
  return value <= limit;
}

// HH:MM:SS, each two digits.
bool ReadTimeOfDay(const std::string& text, int& secondOfDay) {
  int h = 0, m = 0, s = 0;
  if (text.size() != 8 || text[2] != ':' || text[5] != ':') return false;
  if (!ReadTwoDigits(text, 0, 23, h) || !ReadTwoDigits(text, 3, 59, m) ||
      !ReadTwoDigits(text, 6, 59, s)) {
    return false;
  }
  secondOfDay = h * 3600 + m * 60 + s;
  return true;
}

bool LeapYear(int y) {
  return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

// YYYY-MM-DD, a real day in the years a DOS clock can hold.
bool ReadDate(const std::string& text, int& year, int& month, int& day) {
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return false;
  uint64_t y = 0;
  if (!ReadWhole(text.substr(0, 4), 9999, y)) return false;
  int m = 0, d = 0;
  if (!ReadTwoDigits(text, 5, 12, m) || !ReadTwoDigits(text, 8, 31, d)) return false;
  if (y < 1980 || y > 2099 || m < 1 || d < 1) return false;
  static const int DaysIn[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  int last = DaysIn[m - 1] + (m == 2 && LeapYear(static_cast<int>(y)) ? 1 : 0);
  if (d > last) return false;
  year = static_cast<int>(y);
  month = m;
  day = d;
  return true;
}

// Seconds as digits with an optional fraction ("90", "2.5").
bool ReadSeconds(const std::string& text, double limit, double& seconds) {
  size_t dot = text.find('.');
  std::string whole = text.substr(0, dot);
  std::string fraction = dot == std::string::npos ? "" : text.substr(dot + 1);
  if (!AllDigits(whole) || (dot != std::string::npos && !AllDigits(fraction))) return false;
  if (whole.size() > 9) return false;
  double value = std::strtod(text.c_str(), nullptr);
  if (value <= 0 || value > limit) return false;
  seconds = value;
  return true;
}

// One option as given, split at its first "=" (HasValue false when none).
struct OptionArg {
  const std::string& Arg;
  const std::string& Name;
  bool HasValue;
  const std::string& Value;
};

bool NeedValue(const OptionArg& a, std::string& error, const char* expected) {
  if (!a.HasValue || a.Value.empty()) return BadValue(error, a.Arg, expected);
  return true;
}

bool WholeValue(const OptionArg& a, std::string& error, uint64_t least, uint64_t most,
                const char* expected, uint64_t& number) {
  if (!a.HasValue || !ReadWhole(a.Value, most, number) || number < least) {
    return BadValue(error, a.Arg, expected);
  }
  return true;
}

bool GivenTwice(const OptionArg& a, std::string& error) {
  return Fail(error, "option given twice: " + Quoted(a.Arg));
}

bool ParseComLine(const OptionArg& a, MachineOptions& o, std::string& error) {
  const int index = a.Name[3] - '1';
  if (!NeedValue(a, error, "a line such as listen:2323, stdio or script:FILE")) return false;
  if (!o.ComLines[index].empty()) return GivenTwice(a, error);
  std::string lineError;
  if (!CheckComLineSpec(a.Value, lineError)) {
    if (lineError.size() > 2 * QuotedOptionLimit) {
      lineError = lineError.substr(0, 2 * QuotedOptionLimit) + "...";
    }
    return Fail(error, "bad option " + Quoted(a.Arg) + ": " + lineError);
  }
  o.ComLines[index] = a.Value;
  return true;
}

bool ParseConsole(const OptionArg& a, MachineOptions& o, std::string& error) {
  if (a.HasValue && a.Value == "tty") {
    o.Console = ConsoleChoice::Tty;
  } else if (a.HasValue && a.Value == "none") {
    o.Console = ConsoleChoice::None;
  } else {
    return BadValue(error, a.Arg, "tty or none");
  }
  return true;
}

bool ParseFileName(const OptionArg& a, std::string& file, std::string& error,
                   const char* expected) {
  if (!NeedValue(a, error, expected)) return false;
  file = a.Value;
  return true;
}

bool ParseScreen(const OptionArg& a, MachineOptions& o, std::string& error) {
  return ParseFileName(a, o.ScreenFile, error, "a file name");
}

bool ParseKeys(const OptionArg& a, MachineOptions& o, std::string& error) {
  return ParseFileName(a, o.KeysFile, error, "a script file");
}

bool ParseLog(const OptionArg& a, MachineOptions& o, std::string& error) {
  return ParseFileName(a, o.LogFile, error, "a file name");
}

bool ParseDropFile(const OptionArg& a, MachineOptions& o, std::string& error) {
  return ParseFileName(a, o.DropFile, error, "the BBS's drop file");
}

bool ParseAskName(const OptionArg& a, MachineOptions& o, std::string& error) {
  o.AskNameSeconds = DefaultAskNameSeconds;
  if (a.HasValue && !ReadSeconds(a.Value, 3600, o.AskNameSeconds)) {
    return BadValue(error, a.Arg, "clock seconds above 0, at most 3600");
  }
  return true;
}

bool ParseName(const OptionArg& a, MachineOptions& o, std::string& error) {
  if (!a.HasValue || (a.Value != "alias" && a.Value != "real")) {
    return BadValue(error, a.Arg, "alias or real");
  }
  o.RealName = a.Value == "real";
  o.NameGiven = true;
  return true;
}

bool ParseEncoding(const OptionArg& a, MachineOptions& o, std::string& error) {
  if (!a.HasValue || (a.Value != "utf8" && a.Value != "cp437")) {
    return BadValue(error, a.Arg, "cp437 or utf8");
  }
  o.Utf8Caller = a.Value == "utf8";
  o.EncodingGiven = true;
  return true;
}

bool ParseData(const OptionArg& a, MachineOptions& o, std::string& error) {
  return ParseFileName(a, o.DataDirectory, error, "a directory");
}

bool ParseQuestions(const OptionArg& a, MachineOptions& o, std::string& error) {
  return ParseFileName(a, o.QuestionFile, error, "a question file");
}

bool ParseDrive(const OptionArg& a, MachineOptions& o, std::string& error) {
  const char* expected = "a drive letter, a colon and a directory, such as C:/srv/bbs";
  const std::string& value = a.Value;
  if (!a.HasValue || value.size() < 3 || value[1] != ':') return BadValue(error, a.Arg, expected);
  char letter = value[0];
  if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 'a' + 'A');
  if (letter < 'A' || letter > 'Z') return BadValue(error, a.Arg, expected);
  for (const DriveMapping& d : o.Drives) {
    if (d.Letter == letter) return Fail(error, "drive mapped twice: " + Quoted(a.Arg));
  }
  o.Drives.push_back({letter, value.substr(2)});
  return true;
}

bool ParseClock(const OptionArg& a, MachineOptions& o, std::string& error) {
  const char* expected = "virtual or virtual@HH:MM:SS";
  const std::string& value = a.Value;
  if (!a.HasValue || value.compare(0, 7, "virtual") != 0) return BadValue(error, a.Arg, expected);
  if (value.size() > 7) {
    if (value[7] != '@' || !ReadTimeOfDay(value.substr(8), o.StartSecondOfDay)) {
      return BadValue(error, a.Arg, expected);
    }
  }
  o.VirtualClock = true;
  return true;
}

bool ParseDate(const OptionArg& a, MachineOptions& o, std::string& error) {
  if (!a.HasValue || !ReadDate(a.Value, o.Year, o.Month, o.Day)) {
    return BadValue(error, a.Arg, "a day YYYY-MM-DD from 1980 to 2099");
  }
  o.DateGiven = true;
  return true;
}

bool ParseSeed(const OptionArg& a, MachineOptions& o, std::string& error) {
  uint64_t seed = 0;
  if (!WholeValue(a, error, 0, 0xFFFFFFFFu, "a whole number from 0 to 4294967295", seed)) {
    return false;
  }
  o.SeedGiven = true;
  o.Seed = static_cast<uint32_t>(seed);
  return true;
}

bool ParseDosVersion(const OptionArg& a, MachineOptions& o, std::string& error) {
  uint64_t version = 0;
  if (!WholeValue(a, error, 1, 99, "a major version from 1 to 99", version)) return false;
  o.DosVersion = static_cast<int>(version);
  return true;
}

bool ParseHeap(const OptionArg& a, MachineOptions& o, std::string& error) {
  uint64_t bytes = 0;
  if (!WholeValue(a, error, 0, MaxHeapBytes, "a number of bytes from 0 to 655360", bytes)) {
    return false;
  }
  o.HeapGiven = true;
  o.HeapBytes = static_cast<uint32_t>(bytes);
  return true;
}

bool ParseAdapter(const OptionArg& a, MachineOptions& o, std::string& error) {
  if (a.HasValue && a.Value == "color") {
    o.ColourAdapter = true;
  } else if (a.HasValue && a.Value == "mono") {
    o.ColourAdapter = false;
  } else {
    return BadValue(error, a.Arg, "color or mono");
  }
  o.AdapterGiven = true;
  return true;
}

bool ParseScriptTimeout(const OptionArg& a, MachineOptions& o, std::string& error) {
  if (!a.HasValue || !ReadSeconds(a.Value, 1e6, o.ScriptTimeoutSeconds)) {
    return BadValue(error, a.Arg, "clock seconds above 0, at most 1000000");
  }
  return true;
}

// --help and --version take no value; said before a second one is.
bool ParseFlag(const OptionArg& a, bool& flag, std::string& error) {
  if (a.HasValue) return BadValue(error, a.Arg, "takes no value");
  if (flag) return GivenTwice(a, error);
  flag = true;
  return true;
}

bool ParseHelp(const OptionArg& a, MachineOptions& o, std::string& error) {
  return ParseFlag(a, o.Help, error);
}

bool ParseVersion(const OptionArg& a, MachineOptions& o, std::string& error) {
  return ParseFlag(a, o.Version, error);
}

// Every machine option once: its name after "--", whether a second one is
// refused before its value is read (the others say it themselves, or may
// repeat), how its value is read, and its lines in --help. A row with no
// usage shares the help line of the row before.
struct MachineOption {
  const char* Name;
  bool Once;
  bool (*Parse)(const OptionArg& a, MachineOptions& o, std::string& error);
  const char* Usage;  // the help line's option column
  const char* Help;   // its text; further lines indented as printed
};

constexpr MachineOption MachineOptionTable[] = {
    {"com1", false, ParseComLine, "--com1=LINE .. --com4=LINE",
     "attach a line to a COM port:\n"
     "        listen:[HOST:]PORT, connect:HOST:PORT, socket:FD, stdio,\n"
     "        tty:DEVICE, script:FILE; flags after commas: telnet, raw,\n"
     "        utf8, capture=FILE, pace, stall=SECONDS"},
    {"com2", false, ParseComLine, nullptr, nullptr},
    {"com3", false, ParseComLine, nullptr, nullptr},
    {"com4", false, ParseComLine, nullptr, nullptr},
    {"console", true, ParseConsole, "--console=tty|none",
     "the local screen and keyboard (default tty when\n"
     "                       standard input and output are terminals)"},
    {"screen", true, ParseScreen, "--screen=FILE",
     "at exit, write the local screen as text to FILE"},
    {"keys", true, ParseKeys, "--keys=FILE", "local keyboard script"},
    {"drive", false, ParseDrive, "--drive=X:PATH", "map DOS drive X to a host directory"},
    {"log", true, ParseLog, "--log=FILE",
     "append one line per event (start, file failures,\n"
     "                       top-ten entries, end) to FILE; nodes may share it"},
    {"dropfile", true, ParseDropFile, "--dropfile=PATH",
     "read the BBS's drop file (DOOR32.SYS, DOOR.SYS,\n"
     "                       DORINFOx.DEF, CHAIN.TXT, CALLINFO.BBS, SFDOORS.DAT,\n"
     "                       DOORFILE.SR, TRIBBS.SYS, PCBOARD.SYS; any case) for\n"
     "                       the caller, and attach the line it names unless a\n"
     "                       --comN is given"},
    {"name", true, ParseName, "--name=alias|real",
     "the name the caller plays under where the drop\n"
     "                       file holds both (default alias)"},
    {"encoding", true, ParseEncoding, "--encoding=cp437|utf8",
     "what the BBS reads the door's output\n"
     "                       as on the line the drop file names (default\n"
     "                       cp437; utf8 never on a serial line)"},
    {"ask-name", true, ParseAskName, "--ask-name[=SECONDS]",
     "ask the caller on the line for a name before the\n"
     "                       door starts, in place of the door information\n"
     "                       file's; SECONDS without a key ends the asking\n"
     "                       (default 60)"},
    {"data", true, ParseData, "--data=DIR",
     "the question and limits files are looked for in\n"
     "                       DIR when the node folder has none"},
    {"questions", true, ParseQuestions, "--questions=FILE",
     "read FILE as the question file (whatever the\n"
     "                       node folder holds)"},
    {"clock", true, ParseClock, "--clock=virtual[@HH:MM:SS]",
     "a virtual clock: time passes only while\n"
     "                       the door waits (default start: the host's time)"},
    {"date", true, ParseDate, "--date=YYYY-MM-DD", "the virtual clock's start date"},
    {"seed", true, ParseSeed, "--seed=N", "seed the random numbers with N"},
    {"dos-version", true, ParseDosVersion, "--dos-version=N", "the DOS major version (default 5)"},
    {"heap", true, ParseHeap, "--heap=BYTES", "the heap the door may use (at most 655360)"},
    {"adapter", true, ParseAdapter, "--adapter=color|mono", "the display adapter"},
    {"script-timeout", true, ParseScriptTimeout, "--script-timeout=SECONDS",
     "the longest a script step may wait\n"
     "                       (clock seconds, default 120)"},
    {"help", false, ParseHelp, "--help, --version", "this text; the version"},
    {"version", false, ParseVersion, nullptr, nullptr},
};
constexpr size_t MachineOptionCount = std::size(MachineOptionTable);

// The help lines' text starts in this column; a longer option column is
// followed by two blanks.
constexpr size_t HelpTextColumn = 23;

// One option, already split at its first "=". seen: the rows given so far.
bool ParseOne(const OptionArg& a, MachineOptions& o, bool (&seen)[MachineOptionCount],
              std::string& error) {
  for (size_t i = 0; i < MachineOptionCount; ++i) {
    const MachineOption& option = MachineOptionTable[i];
    if (a.Name != option.Name) continue;
    if (option.Once && seen[i]) return GivenTwice(a, error);
    seen[i] = true;
    return option.Parse(a, o, error);
  }
  return Fail(error, "unknown option " + Quoted(a.Arg));
}

}  // namespace

bool ComLineIsStdio(const std::string& line) {
  LineSpec lineSpec;
  std::string ignored;
  return !line.empty() && ParseLineSpec(line, lineSpec, ignored) &&
         lineSpec.Kind == LineKind::Stdio;
}

bool ParseMachineOptions(const std::vector<std::string>& args, MachineOptions& options,
                         std::string& error) {
  MachineOptions o;
  bool seen[MachineOptionCount] = {};
  size_t i = 0;
  for (; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg.size() < 2 || arg[0] != '-' || arg[1] != '-') break;
    if (arg.size() == 2) {
      ++i;  // a lone "--" ends the options and is not the door's
      break;
    }
    size_t equals = arg.find('=');
    bool hasValue = equals != std::string::npos;
    std::string name = arg.substr(2, hasValue ? equals - 2 : std::string::npos);
    std::string value = hasValue ? arg.substr(equals + 1) : std::string();
    if (!ParseOne({arg, name, hasValue, value}, o, seen, error)) return false;
  }
  o.DoorParameters.assign(args.begin() + static_cast<std::ptrdiff_t>(i), args.end());

  if (o.DateGiven && !o.VirtualClock) {
    return Fail(error, "--date needs --clock=virtual (the real clock keeps the host's date)");
  }
  if ((o.NameGiven || o.EncodingGiven) && o.DropFile.empty()) {
    return Fail(error, std::string(o.NameGiven ? "--name" : "--encoding") + " needs --dropfile");
  }
  int stdioLines = 0;
  for (const std::string& line : o.ComLines) {
    if (ComLineIsStdio(line)) ++stdioLines;
  }
  if (stdioLines > 1) return Fail(error, "only one COM line can be stdio");
  if (stdioLines == 1 && o.Console == ConsoleChoice::Tty) {
    return Fail(error, "--console=tty cannot share standard input and output with a stdio line");
  }
  options = std::move(o);
  return true;
}

std::string MachineUsageText() {
  std::string text =
      "Usage: quorixtg [MACHINE OPTIONS] [--] [DOOR PARAMETERS]\n"
      "\n"
      "QUORIX TRIVIA, a trivia game door. Machine options are the leading\n"
      "arguments that start with \"--\"; the first that does not, or a lone\n"
      "\"--\", ends them, and the rest is the door's own command line (for\n"
      "example /L for local play, /P PATH for the top-ten base name).\n"
      "\n";
  for (const MachineOption& option : MachineOptionTable) {
    if (option.Usage == nullptr) continue;
    std::string line = std::string("  ") + option.Usage;
    if (line.size() < HelpTextColumn) {
      line.resize(HelpTextColumn, ' ');
    } else {
      line += "  ";
    }
    text += line + option.Help + "\n";
  }
  text +=
      "\n"
      "A bad machine option, a line that cannot be opened or a script step\n"
      "that waits too long ends the program with exit code 125. SIGHUP,\n"
      "SIGINT and SIGTERM end the run with 128 + the signal's number\n"
      "(SIGHUP on a stdio line is a lost carrier instead, and after every\n"
      "line has ended it changes nothing).\n";
  return text;
}

std::vector<std::string> MachineOptionNames() {
  std::vector<std::string> names;
  for (const MachineOption& option : MachineOptionTable)
    names.push_back(std::string("--") + option.Name);
  return names;
}

std::string MachineVersionText() {
  return "quorixtg 1.0\n"
         "QUORIX TRIVIA Version 1.0, a trivia game door for bulletin-board systems\n";
}
