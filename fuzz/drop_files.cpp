// The drop-file reader: the input's first line is the drop file's name (the
// format is told from it, else from what the file holds, else the first
// byte picks one), the rest is the drop file; what it reads is written out
// as the door information file.
#include <cstddef>
#include <cstdint>
#include <string>

#include "dropfile/drop_files.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  const size_t newline = input.find('\n');
  const std::string name = newline == std::string::npos ? input : input.substr(0, newline);
  const std::string bytes =
      newline == std::string::npos ? std::string() : input.substr(newline + 1);
  DropFormat format;
  if (!DropFormatFromName(name, format) && !DropFormatFromContent(bytes, format)) {
    const DropFormat formats[] = {
        DropFormat::Door32,     DropFormat::DoorSys,  DropFormat::DorInfo,
        DropFormat::Chain,      DropFormat::CallInfo, DropFormat::SfDoors,
        DropFormat::DoorFileSr, DropFormat::TriBbs,   DropFormat::PcBoard};
    format = formats[size > 0 ? data[0] % 9 : 0];
  }
  CallerInfo info;
  std::string error;
  if (!ReadDropBytes(format, bytes, info, error)) {
    if (error.empty()) __builtin_trap();  // a refusal always says why
    return 0;
  }
  ChooseName(info, size > 1 && data[1] % 2 ? NameChoice::Real : NameChoice::Alias);
  const std::string text = DoorInformationText(info);
  size_t lineEnds = 0;
  for (size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at + 2)) {
    ++lineEnds;
  }
  if (lineEnds != 20) __builtin_trap();  // always the twenty lines the door reads
  const long rate = DoorRateFor(info);
  if (rate < 0 || rate > 65535) __builtin_trap();
  return 0;
}
