// quorixtg-dropfile's front end as the program runs it: its options, the
// drop file's name in any case, the kind of file at the input's name (a
// file, a folder, a link, a FIFO, one past the size bound), the output's
// (a new file, a missing folder, a folder, a device) and --line. A run
// that ends 0 has written a door information file of 20 CR LF lines; one
// that does not has said why and written nothing.
//
// The input: two set-up bytes, then the drop file's bytes.
//   byte 0: bits 0-3 the file's name, bit 4 --line, bit 5 --name=real,
//           bit 6 --format= (the word picked by bits 0-3 of byte 1),
//           bit 7 the file padded to one byte past the bridge's bound
//   byte 1: bits 4-5 what stands at the input's name, bits 6-7 the output
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "dropfile/drop_file_tool.h"
#include "dropfile/drop_files.h"
#include "fuzz/support/node_dir.h"

namespace {

const char* const Names[] = {"DOOR32.SYS",   "door32.sys",   "DOOR.SYS",     "door.sys",
                             "DORINFO1.DEF", "dorinfo3.def", "CHAIN.TXT",    "CALLINFO.BBS",
                             "SFDOORS.DAT",  "DOORFILE.SR",  "TRIBBS.SYS",   "PCBOARD.SYS",
                             "pcboard.sys",  "Door32.Sys",   "EXITINFO.BBS", "drop.txt"};
const char* const Formats[] = {
    "door32",  "doorsys", "dorinfo", "chain",    "callinfo", "sfdoors",     "doorfilesr", "tribbs",
    "pcboard", "DOOR32",  "",        "exitinfo", "door",     "pcboard.sys", "x",          "chain "};

enum class InputKind { File, Folder, Link, Fifo };
enum class OutputKind { Default, MissingFolder, Folder, Device };

std::string ReadAll(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::stringstream bytes;
  bytes << file.rdbuf();
  return bytes.str();
}

// The door information file the bridge writes: 20 lines, each ended by CR LF.
void CheckDoorInformation(const std::string& text) {
  size_t lines = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) __builtin_trap();
    if (text[i] == '\n') ++lines;
  }
  if (lines != 20 || text.empty() || text.back() != '\n') __builtin_trap();
}

void Clean() {
  std::error_code ignored;
  for (const char* name : Names) std::filesystem::remove_all(name, ignored);
  std::filesystem::remove_all("drop.bytes", ignored);
  std::filesystem::remove_all("MVDOORS.DAT", ignored);
  std::filesystem::remove_all("missing", ignored);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  EnterNodeDirectory();
  Clean();
  const uint8_t setup = data[0];
  const std::string name = Names[setup & 0x0F];
  const auto input = static_cast<InputKind>((data[1] >> 4) & 0x03);
  const auto output = static_cast<OutputKind>(data[1] >> 6);
  std::string bytes(reinterpret_cast<const char*>(data + 2), size - 2);
  if (setup & 0x80) bytes.resize(MaxDropFileBytes + 1, ' ');

  switch (input) {
    case InputKind::File:
      WriteNodeFile(name, bytes);
      break;
    case InputKind::Folder:
      std::filesystem::create_directory(name);
      break;
    case InputKind::Link:
      WriteNodeFile("drop.bytes", bytes);
      std::filesystem::create_symlink("drop.bytes", name);
      break;
    case InputKind::Fifo:
      mkfifo(name.c_str(), 0600);
      break;
  }

  std::vector<std::string> args = {"quorixtg-dropfile"};
  if (setup & 0x10) args.push_back("--line");
  if (setup & 0x20) args.push_back("--name=real");
  if (setup & 0x40) args.push_back(std::string("--format=") + Formats[data[1] & 0x0F]);
  // The name as a sysop types it: upper case, whatever the BBS wrote.
  std::string typed = name;
  for (char& c : typed) c = char(c >= 'a' && c <= 'z' ? c - 32 : c);
  args.push_back(typed);
  std::string outputPath = "MVDOORS.DAT";
  switch (output) {
    case OutputKind::Default:
      break;
    case OutputKind::MissingFolder:
      outputPath = "missing/MVDOORS.DAT";
      args.push_back(outputPath);
      break;
    case OutputKind::Folder:
      std::filesystem::create_directory(outputPath);
      args.push_back(outputPath);
      break;
    case OutputKind::Device:
      outputPath = "/dev/null";
      args.push_back(outputPath);
      break;
  }

  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  std::ostringstream out, err;
  const int status = RunDropFileTool(int(args.size()), argv.data(), out, err);

  struct stat info = {};
  const bool written = stat(outputPath.c_str(), &info) == 0 && S_ISREG(info.st_mode);
  if (status == 0) {
    if (!err.str().empty()) __builtin_trap();
    if (output != OutputKind::Device) CheckDoorInformation(ReadAll(outputPath));
    if ((setup & 0x10) && out.str().empty()) __builtin_trap();  // --line printed nothing
  } else {
    // One line that says why, and no file made.
    if (err.str().empty() || err.str().back() != '\n') __builtin_trap();
    if (output == OutputKind::Default && written) __builtin_trap();
  }
  return 0;
}
