// Telling a drop file's format: by its name in any case, by the words of
// --format, and for a name that tells nothing, by what it holds.
#include <cstddef>
#include <iterator>

#include "dropfile/drop_fields.h"
#include "dropfile/drop_files.h"

namespace {

struct FormatName {
  DropFormat Format;
  const char* Word;  // for --format
  const char* File;  // the name the BBS gives it; DORINFO is matched by its ends
};

constexpr FormatName Formats[] = {
    {DropFormat::Door32, "door32", "DOOR32.SYS"},
    {DropFormat::DoorSys, "doorsys", "DOOR.SYS"},
    {DropFormat::DorInfo, "dorinfo", "DORINFO1.DEF"},
    {DropFormat::Chain, "chain", "CHAIN.TXT"},
    {DropFormat::CallInfo, "callinfo", "CALLINFO.BBS"},
    {DropFormat::SfDoors, "sfdoors", "SFDOORS.DAT"},
    {DropFormat::DoorFileSr, "doorfilesr", "DOORFILE.SR"},
    {DropFormat::TriBbs, "tribbs", "TRIBBS.SYS"},
    {DropFormat::PcBoard, "pcboard", "PCBOARD.SYS"},
};

bool OneOf(const std::string& text, std::initializer_list<const char*> words) {
  std::string t = UpperAscii(TrimBlanks(text));
  for (const char* word : words)
    if (t == word) return true;
  return false;
}

// Each listed line (from 1) is a whole number.
bool Numbers(const std::vector<std::string>& lines, std::initializer_list<size_t> numbers) {
  for (size_t n : numbers)
    if (n > lines.size() || !WholeNumber(lines[n - 1])) return false;
  return true;
}

bool StartsWithCom(const std::vector<std::string>& lines, size_t number) {
  long port = 0;
  return number <= lines.size() && ComPortText(lines[number - 1], port) &&
         UpperAscii(TrimBlanks(lines[number - 1])).rfind("COM", 0) == 0;
}

}  // namespace

bool DropFormatFromName(const std::string& path, DropFormat& format) {
  size_t slash = path.find_last_of('/');
  std::string name = UpperAscii(slash == std::string::npos ? path : path.substr(slash + 1));
  if (name.size() > 11 && name.rfind("DORINFO", 0) == 0 &&
      name.compare(name.size() - 4, 4, ".DEF") == 0) {
    format = DropFormat::DorInfo;
    return true;
  }
  for (const FormatName& f : Formats) {
    if (name == f.File) {
      format = f.Format;
      return true;
    }
  }
  return false;
}

bool DropFormatFromContent(const std::string& bytes, DropFormat& format) {
  // PCBOARD.SYS opens with its switches, "-1" or " 0" each, and holds
  // binary numbers; the text formats hold no NUL.
  if (bytes.size() >= 128 && (bytes.compare(0, 2, "-1") == 0 || bytes.compare(0, 2, " 0") == 0) &&
      (bytes.compare(2, 2, "-1") == 0 || bytes.compare(2, 2, " 0") == 0)) {
    format = DropFormat::PcBoard;
    return true;
  }
  if (bytes.find('\0') != std::string::npos) return false;
  const std::vector<std::string> lines = SplitDropLines(bytes);
  if (StartsWithCom(lines, 1) && Numbers(lines, {2, 15, 19})) {
    format = DropFormat::DoorSys;
  } else if (StartsWithCom(lines, 4) && Numbers(lines, {10, 11, 12})) {
    format = DropFormat::DorInfo;
  } else if (lines.size() >= 29 && OneOf(lines[27], {"LOCAL", "REMOTE"}) &&
             OneOf(lines[5], {"COLOR", "MONO"})) {
    format = DropFormat::CallInfo;
  } else if (lines.size() >= 11 && OneOf(lines[9], {"TRUE", "FALSE"}) &&
             Numbers(lines, {1, 5, 6, 7, 11})) {
    format = DropFormat::SfDoors;
  } else if (lines.size() >= 12 && OneOf(lines[4], {"Y", "N"}) && OneOf(lines[5], {"Y", "N"}) &&
             Numbers(lines, {1, 4, 7, 11, 12})) {
    format = DropFormat::TriBbs;
  } else if (lines.size() >= 7 && lines.size() <= 9 && Numbers(lines, {2, 3, 4, 5, 6, 7})) {
    format = DropFormat::DoorFileSr;
  } else if (lines.size() >= 10 && OneOf(lines[0], {"0", "1", "2"}) &&
             Numbers(lines, {2, 3, 8, 9, 10})) {
    format = DropFormat::Door32;
  } else if (lines.size() >= 22 && Numbers(lines, {1, 11, 14, 16, 22}) &&
             (WholeNumber(lines[20]) || OneOf(lines[20], {"KB"}))) {
    format = DropFormat::Chain;
  } else {
    return false;
  }
  return true;
}

bool DropFormatFromWord(const std::string& word, DropFormat& format) {
  for (const FormatName& f : Formats) {
    if (word == f.Word) {
      format = f.Format;
      return true;
    }
  }
  return false;
}

const char* DropFormatWord(DropFormat format) {
  for (const FormatName& f : Formats)
    if (f.Format == format) return f.Word;
  return "";
}

std::string DropFormatWords() {
  std::string words;
  for (size_t i = 0; i < std::size(Formats); ++i) {
    if (i > 0) words += i + 1 == std::size(Formats) ? " or " : ", ";
    words += Formats[i].Word;
  }
  return words;
}
