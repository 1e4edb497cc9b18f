// Parsing the machine options into MachineOptions.
#include "platform/host/machine_options.h"

#include <cstdlib>

#include "platform/host/com_lines.h"
#include "platform/host/line_spec.h"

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
  error = "quorixtg: " + what + "; see --help";
  for (char& c : error) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
  }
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

struct Seen {
  bool Console = false, Screen = false, Keys = false, Clock = false, Date = false;
  bool Seed = false, DosVersion = false, Heap = false, Adapter = false;
  bool ScriptTimeout = false, Help = false, Version = false, Log = false;
};

// One option, already split at its first "=" (hasValue false when none).
bool ParseOne(const std::string& arg, const std::string& name, bool hasValue,
              const std::string& value, MachineOptions& o, Seen& seen, std::string& error) {
  auto once = [&](bool& flag) {
    if (flag) return Fail(error, "option given twice: " + Quoted(arg));
    flag = true;
    return true;
  };
  auto needValue = [&](const char* expected) {
    if (!hasValue || value.empty()) return BadValue(error, arg, expected);
    return true;
  };
  auto wholeValue = [&](uint64_t least, uint64_t most, const char* expected, uint64_t& number) {
    if (!hasValue || !ReadWhole(value, most, number) || number < least)
      return BadValue(error, arg, expected);
    return true;
  };

  if (name.size() == 4 && name.compare(0, 3, "com") == 0 && name[3] >= '1' && name[3] <= '4') {
    int index = name[3] - '1';
    if (!needValue("a line such as listen:2323, stdio or script:FILE")) return false;
    if (!o.ComLines[index].empty()) return Fail(error, "option given twice: " + Quoted(arg));
    std::string lineError;
    if (!CheckComLineSpec(value, lineError)) {
      if (lineError.size() > 2 * QuotedOptionLimit) {
        lineError = lineError.substr(0, 2 * QuotedOptionLimit) + "...";
      }
      return Fail(error, "bad option " + Quoted(arg) + ": " + lineError);
    }
    o.ComLines[index] = value;
    return true;
  }
  if (name == "console") {
    if (!once(seen.Console)) return false;
    if (hasValue && value == "tty") {
      o.Console = ConsoleChoice::Tty;
    } else if (hasValue && value == "none") {
      o.Console = ConsoleChoice::None;
    } else {
      return BadValue(error, arg, "tty or none");
    }
    return true;
  }
  if (name == "screen") {
    if (!once(seen.Screen) || !needValue("a file name")) return false;
    o.ScreenFile = value;
    return true;
  }
  if (name == "keys") {
    if (!once(seen.Keys) || !needValue("a script file")) return false;
    o.KeysFile = value;
    return true;
  }
  if (name == "log") {
    if (!once(seen.Log) || !needValue("a file name")) return false;
    o.LogFile = value;
    return true;
  }
  if (name == "drive") {
    const char* expected = "a drive letter, a colon and a directory, such as C:/srv/bbs";
    if (!hasValue || value.size() < 3 || value[1] != ':') return BadValue(error, arg, expected);
    char letter = value[0];
    if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 'a' + 'A');
    if (letter < 'A' || letter > 'Z') return BadValue(error, arg, expected);
    for (const DriveMapping& d : o.Drives) {
      if (d.Letter == letter) return Fail(error, "drive mapped twice: " + Quoted(arg));
    }
    o.Drives.push_back({letter, value.substr(2)});
    return true;
  }
  if (name == "clock") {
    const char* expected = "virtual or virtual@HH:MM:SS";
    if (!once(seen.Clock)) return false;
    if (!hasValue || value.compare(0, 7, "virtual") != 0) return BadValue(error, arg, expected);
    if (value.size() > 7) {
      if (value[7] != '@' || !ReadTimeOfDay(value.substr(8), o.StartSecondOfDay)) {
        return BadValue(error, arg, expected);
      }
    }
    o.VirtualClock = true;
    return true;
  }
  if (name == "date") {
    if (!once(seen.Date)) return false;
    if (!hasValue || !ReadDate(value, o.Year, o.Month, o.Day)) {
      return BadValue(error, arg, "a day YYYY-MM-DD from 1980 to 2099");
    }
    o.DateGiven = true;
    return true;
  }
  if (name == "seed") {
    uint64_t seed = 0;
    if (!once(seen.Seed) ||
        !wholeValue(0, 0xFFFFFFFFu, "a whole number from 0 to 4294967295", seed))
      return false;
    o.SeedGiven = true;
    o.Seed = static_cast<uint32_t>(seed);
    return true;
  }
  if (name == "dos-version") {
    uint64_t version = 0;
    if (!once(seen.DosVersion) || !wholeValue(1, 99, "a major version from 1 to 99", version))
      return false;
    o.DosVersion = static_cast<int>(version);
    return true;
  }
  if (name == "heap") {
    uint64_t bytes = 0;
    if (!once(seen.Heap) ||
        !wholeValue(0, MaxHeapBytes, "a number of bytes from 0 to 655360", bytes))
      return false;
    o.HeapGiven = true;
    o.HeapBytes = static_cast<uint32_t>(bytes);
    return true;
  }
  if (name == "adapter") {
    if (!once(seen.Adapter)) return false;
    if (hasValue && value == "color") {
      o.ColourAdapter = true;
    } else if (hasValue && value == "mono") {
      o.ColourAdapter = false;
    } else {
      return BadValue(error, arg, "color or mono");
    }
    o.AdapterGiven = true;
    return true;
  }
  if (name == "script-timeout") {
    if (!once(seen.ScriptTimeout)) return false;
    if (!hasValue || !ReadSeconds(value, 1e6, o.ScriptTimeoutSeconds)) {
      return BadValue(error, arg, "clock seconds above 0, at most 1000000");
    }
    return true;
  }
  if (name == "help" || name == "version") {
    if (hasValue) return BadValue(error, arg, "takes no value");
    if (!once(name == "help" ? seen.Help : seen.Version)) return false;
    (name == "help" ? o.Help : o.Version) = true;
    return true;
  }
  return Fail(error, "unknown option " + Quoted(arg));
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
  Seen seen;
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
    if (!ParseOne(arg, name, hasValue, value, o, seen, error)) return false;
  }
  o.DoorParameters.assign(args.begin() + static_cast<std::ptrdiff_t>(i), args.end());

  if (o.DateGiven && !o.VirtualClock) {
    return Fail(error, "--date needs --clock=virtual (the real clock keeps the host's date)");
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
  return "Usage: quorixtg [MACHINE OPTIONS] [--] [DOOR PARAMETERS]\n"
         "\n"
         "QUORIX TRIVIA, a trivia game door. Machine options are the leading\n"
         "arguments that start with \"--\"; the first that does not, or a lone\n"
         "\"--\", ends them, and the rest is the door's own command line (for\n"
         "example /L for local play, /P PATH for the top-ten base name).\n"
         "\n"
         "  --com1=LINE .. --com4=LINE  attach a line to a COM port:\n"
         "        listen:[HOST:]PORT, connect:HOST:PORT, socket:FD, stdio,\n"
         "        tty:DEVICE, script:FILE; flags after commas: telnet, raw,\n"
         "        utf8, capture=FILE, pace, stall=SECONDS\n"
         "  --console=tty|none   the local screen and keyboard (default tty when\n"
         "                       standard input and output are terminals)\n"
         "  --screen=FILE        at exit, write the local screen as text to FILE\n"
         "  --keys=FILE          local keyboard script\n"
         "  --drive=X:PATH       map DOS drive X to a host directory\n"
         "  --log=FILE           append one line per event (start, file failures,\n"
         "                       top-ten entries, end) to FILE; nodes may share it\n"
         "  --clock=virtual[@HH:MM:SS]  a virtual clock: time passes only while\n"
         "                       the door waits (default start: the host's time)\n"
         "  --date=YYYY-MM-DD    the virtual clock's start date\n"
         "  --seed=N             seed the random numbers with N\n"
         "  --dos-version=N      the DOS major version (default 5)\n"
         "  --heap=BYTES         the heap the door may use (at most 655360)\n"
         "  --adapter=color|mono the display adapter\n"
         "  --script-timeout=SECONDS  the longest a script step may wait\n"
         "                       (clock seconds, default 120)\n"
         "  --help, --version    this text; the version\n"
         "\n"
         "A bad machine option or a script step that waits too long ends the\n"
         "program with exit code 125. SIGHUP, SIGINT and SIGTERM end the run\n"
         "with 128 + the signal's number (SIGHUP on a stdio line is a lost\n"
         "carrier instead).\n";
}

std::string MachineVersionText() {
  return "quorixtg 1.0\n"
         "QUORIX TRIVIA Version 1.0, a trivia game door for bulletin-board systems\n";
}
