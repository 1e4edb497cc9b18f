// quorixtg-dropfile: turn a BBS drop file into the door information file.
#include <iostream>
#include <string>

#include "dropfile/drop_files.h"
#include "text/write_whole.h"

namespace {

const char kUsage[] =
    "usage: quorixtg-dropfile [--format=door32|doorsys|dorinfo] [--line] DROPFILE [OUTPUT]\n"
    "Reads DOOR32.SYS, DOOR.SYS or DORINFO1.DEF and writes the door information\n"
    "file the door reads (OUTPUT, by default MVDOORS.DAT in the current directory).\n"
    "  --format=...  the drop file's format, when its name does not tell\n"
    "  --line        also print the COM line option the door needs for this\n"
    "                caller (for DOOR32.SYS over telnet: --com1=socket:HANDLE)\n"
    "  --version     print the program's name and version\n";

bool ParseFormat(const std::string& text, DropFormat& format) {
  if (text == "door32")
    format = DropFormat::Door32;
  else if (text == "doorsys")
    format = DropFormat::DoorSys;
  else if (text == "dorinfo")
    format = DropFormat::DorInfo;
  else
    return false;
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  std::string input, output = "MVDOORS.DAT", formatText;
  bool printLine = false;
  int positional = 0;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--help") {
      std::cout << kUsage;
      return 0;
    } else if (arg == "--version") {
      std::cout << "quorixtg-dropfile " QX_VERSION "\n";
      return 0;
    } else if (arg == "--line") {
      printLine = true;
    } else if (arg.rfind("--format=", 0) == 0) {
      formatText = arg.substr(9);
    } else if (arg.rfind("--", 0) == 0) {
      std::cerr << "quorixtg-dropfile: unknown option " << arg << "; see --help\n";
      return 2;
    } else if (positional == 0) {
      input = arg;
      ++positional;
    } else if (positional == 1) {
      output = arg;
      ++positional;
    } else {
      std::cerr << "quorixtg-dropfile: too many arguments; see --help\n";
      return 2;
    }
  }
  if (input.empty()) {
    std::cerr << kUsage;
    return 2;
  }
  DropFormat format;
  if (!formatText.empty() ? !ParseFormat(formatText, format) : !DropFormatFromName(input, format)) {
    std::cerr << "quorixtg-dropfile: "
              << (formatText.empty() ? "cannot tell the format of " + input
                                     : "unknown format " + formatText)
              << "; give --format=door32, doorsys or dorinfo\n";
    return 2;
  }
  std::string bytes, error;
  if (!ReadDropFileBytes(input, bytes, error)) {
    std::cerr << "quorixtg-dropfile: " << input << ": " << error << "\n";
    return 1;
  }
  CallerInfo info;
  if (!ReadDropFile(format, SplitDropLines(bytes), info, error)) {
    std::cerr << "quorixtg-dropfile: " << input << ": " << error << "\n";
    return 1;
  }
  // Written beside the target and put in place in one step, so the door
  // never reads half a file.
  std::string writeError;
  if (!WriteFileWhole(output, DoorInformationText(info), writeError)) {
    std::cerr << "quorixtg-dropfile: cannot write " << output << " (" << writeError << ")\n";
    return 1;
  }
  if (printLine) std::cout << ComLineOption(info) << "\n";
  return 0;
}
