// The bridge's command line: options, the drop file read, the door
// information file written, the COM line option printed.
#include "dropfile/drop_file_tool.h"

#include <string>

#include "dropfile/drop_files.h"
#include "text/write_whole.h"

namespace {

const char kUsage[] =
    "usage: quorixtg-dropfile [--format=FORMAT] [--name=alias|real] [--line] DROPFILE [OUTPUT]\n"
    "Reads the BBS's drop file (DOOR32.SYS, DOOR.SYS, DORINFOx.DEF, CHAIN.TXT,\n"
    "CALLINFO.BBS, SFDOORS.DAT, DOORFILE.SR, TRIBBS.SYS or PCBOARD.SYS; its name\n"
    "in any case) and writes the door information file the door reads (OUTPUT,\n"
    "by default MVDOORS.DAT in the current directory). quorixtg --dropfile=FILE\n"
    "reads it the same way without writing a file.\n"
    "  --format=...  the drop file's format, when neither its name nor what it\n"
    "                holds tells: door32, doorsys, dorinfo, chain, callinfo,\n"
    "                sfdoors, doorfilesr, tribbs or pcboard\n"
    "  --name=...    where the file holds both, the caller's alias (default)\n"
    "                or real name\n"
    "  --line        also print the COM line option the door needs for this\n"
    "                caller (for DOOR32.SYS over telnet: --com1=socket:HANDLE)\n"
    "  --version     print the program's name and version\n";

}  // namespace

int RunDropFileTool(int argc, char** argv, std::ostream& out, std::ostream& err) {
  std::string input, output = "MVDOORS.DAT", formatText;
  bool printLine = false, formatGiven = false;
  NameChoice choice = NameChoice::Alias;
  int positional = 0;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--help") {
      out << kUsage;
      return 0;
    } else if (arg == "--version") {
      out << "quorixtg-dropfile " QX_VERSION "\n";
      return 0;
    } else if (arg == "--line") {
      printLine = true;
    } else if (arg.rfind("--format=", 0) == 0) {
      formatText = arg.substr(9);
      formatGiven = true;
    } else if (arg == "--name=alias" || arg == "--name=real") {
      choice = arg == "--name=real" ? NameChoice::Real : NameChoice::Alias;
    } else if (arg.rfind("--", 0) == 0) {
      err << "quorixtg-dropfile: unknown option " << arg << "; see --help\n";
      return 2;
    } else if (positional == 0) {
      input = arg;
      ++positional;
    } else if (positional == 1) {
      output = arg;
      ++positional;
    } else {
      err << "quorixtg-dropfile: too many arguments; see --help\n";
      return 2;
    }
  }
  if (input.empty()) {
    err << kUsage;
    return 2;
  }
  DropFormat format;
  if (formatGiven && !DropFormatFromWord(formatText, format)) {
    err << "quorixtg-dropfile: unknown format " << formatText
        << "; give --format=" << DropFormatWords() << "\n";
    return 2;
  }
  CallerInfo info;
  std::string error;
  if (!ReadCallerFromDropFile(input, formatGiven ? &format : nullptr, choice, info, format,
                              error)) {
    // The door takes no --format; here it is the way out.
    if (!formatGiven && error.find("tells its format") != std::string::npos)
      error += "; give --format=" + DropFormatWords();
    err << "quorixtg-dropfile: " << input << ": " << error << "\n";
    return 1;
  }
  // Written beside the target and put in place in one step, so the door
  // never reads half a file.
  std::string writeError;
  if (!WriteFileWhole(output, DoorInformationText(info), writeError)) {
    err << "quorixtg-dropfile: cannot write " << output << " (" << writeError << ")\n";
    return 1;
  }
  if (printLine) out << ComLineOption(info) << "\n";
  return 0;
}
