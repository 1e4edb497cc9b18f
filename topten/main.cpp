// quorixtg-topten: the sysop's tool for the door's top-ten list: show it,
// take out one entry, reset it, or archive its winners to the hall of fame.
#include <cctype>
#include <charconv>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "base/door_state.h"
#include "flow/bulletin_path.h"
#include "flow/run_door.h"
#include "game/door_files.h"
#include "game/top_ten.h"
#include "platform/console/cp437.h"
#include "platform/dos/dos_names.h"
#include "platform/dos/exit.h"
#include "platform/dos/files.h"
#include "platform/pc/clock.h"
#include "topten/list_changes.h"

namespace {

const char* const Usage =
    "usage: quorixtg-topten show [--cp437] LIST   the list as a caller sees it (UTF-8, or CP437)\n"
    "       quorixtg-topten remove N LIST         take out place N's entry (1-10)\n"
    "       quorixtg-topten reset LIST            every place back to the placeholder\n"
    "       quorixtg-topten archive LIST          the winners to the hall of fame, then reset\n"
    "       quorixtg-topten --version | --help\n"
    "LIST is the list file, BASE.BBS (the door's /P BASE) or QUORIXTG.TOP; the hall of\n"
    "fame is BASE.HAL, its bulletins BASE.HOF and BASE.HFC. --date=YYYY-MM-DD dates an\n"
    "archive on that day.\n";

// The drive the list's folder is mapped to, as the door's /P would name it.
constexpr char ListDrive = 'L';

std::string ListName;  // as the sysop gave it, for messages

std::string Upper(std::string text) {
  for (char& c : text) c = char(std::toupper(uint8_t(c)));
  return text;
}

// The door's names for the list at a host path: BulletinBase on a drive
// mapped to its folder, and whether it is a /P list (.BBS) or the node's
// own (.TOP). False, with why said, when the path names no such list.
bool BindList(const std::string& list) {
  namespace fs = std::filesystem;
  const fs::path path = fs::absolute(list);
  const std::string name = path.filename().string();
  const std::string ext = name.size() > 4 ? Upper(name.substr(name.size() - 4)) : "";
  if (ext != ".BBS" && ext != ".TOP") {
    std::cerr << "quorixtg-topten: " << list
              << ": not a list file; name BASE.BBS (the door's /P BASE) or QUORIXTG.TOP\n";
    return false;
  }
  std::error_code error;
  if (!fs::is_directory(path.parent_path(), error)) {
    std::cerr << "quorixtg-topten: " << list << ": there is no folder "
              << path.parent_path().string() << "\n";
    return false;
  }
  const std::string base = std::string(1, ListDrive) + ":\\" + name.substr(0, name.size() - 4);
  if (base.size() > MaxBulletinBase) {
    std::cerr << "quorixtg-topten: " << list << ": a name longer than the door's /P takes\n";
    return false;
  }
  MapDrive(ListDrive, path.parent_path().string());
  DoorState.BulletinBase = std::string_view(base);
  DoorState.BulletinPathGiven = ext == ".BBS";
  DoorState.BulletinExt = TopTenExtension();
  DoorState.GameTitle = GameTitleText;
  BindSharedTextFile(TopTenFile, TopTenFileName());
  return true;
}

// A read that fails halfway ends the program through the door's fatal stop:
// said here, since the tool has no screen.
void ReportStop() {
  if (ExitCode == 0) return;
  std::cerr << "quorixtg-topten: " << ListName << ": a read failed (DOS error " << ExitCode
            << "); nothing more was done\n";
}

std::string Shown(const ShortText<255>& text, bool cp437) {
  return cp437 ? text.Str() : Cp437ToUtf8(text.Str());
}

int Show(bool cp437) {
  if (!TakeCurrentTopTen()) {
    std::cerr << "quorixtg-topten: " << ListName << ": the list could not be read\n";
    return 1;
  }
  std::cout << Shown(DoorState.GameTitle, cp437) << "\n" << Shown(TopTenHeading, cp437) << "\n";
  for (int k = 1; k <= 10; ++k) std::cout << Shown(TopTenEntries[k], cp437) << "\n";
  return std::cout.flush().good() ? 0 : 1;
}

std::string BaseName(const char* ext) {
  const std::string base = DoorState.BulletinBase.Str();
  return base.substr(base.find('\\') + 1) + ext;
}

int Change(ListChange change, int place) {
  const ListChangeResult result = ChangeTopTen(change, place);
  const std::string list = ListName + ": ";
  if (result.Why) {
    std::cerr << "quorixtg-topten: " << list;
    if (result.Why == PlaceHoldsNoEntry) std::cerr << "place " << place << " ";
    std::cerr << result.Why;
    if (!result.Failure.empty()) std::cerr << " (" << result.Failure << ")";
    if (result.Hall.Archived > 0)
      std::cerr << "; the winners are in " << BaseName(".HAL")
                << " already, and another archive will not add them twice";
    else
      std::cerr << "; nothing was changed";
    std::cerr << "\n";
    return 1;
  }
  if (change == ListChange::Remove)
    std::cout << list << "place " << place << " taken out: " << Cp437ToUtf8(result.Removed.Str())
              << "\n";
  if (change == ListChange::Archive) {
    std::cout << list;
    if (result.Hall.AlreadyKept)
      std::cout << "its winners were in " << BaseName(".HAL") << " already";
    else if (result.Hall.Archived == 0)
      std::cout << "no winners to archive";
    else
      std::cout << result.Hall.Archived << (result.Hall.Archived == 1 ? " winner" : " winners")
                << " archived in " << BaseName(".HAL");
    std::cout << "\n";
  }
  if (change != ListChange::Remove) std::cout << list << "every place the placeholder\n";
  bool whole = true;
  if (result.Hall.BulletinBehind) {
    std::cerr << "quorixtg-topten: " << list << "the hall-of-fame bulletins " << BaseName(".HOF")
              << " and " << BaseName(".HFC") << " could not both be made anew\n";
    whole = false;
  }
  if (result.ColourBehind) {
    std::cerr << "quorixtg-topten: " << list << "the colour copy " << BaseName(".CLR")
              << " could not be written and is behind the list";
    if (!result.Failure.empty()) std::cerr << " (" << result.Failure << ")";
    std::cerr << "\n";
    whole = false;
  }
  return whole ? 0 : 1;
}

bool ReadDate(const std::string& text) {
  int year = 0, month = 0, day = 0;
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return false;
  const char* at = text.data();
  if (std::from_chars(at, at + 4, year).ptr != at + 4 ||
      std::from_chars(at + 5, at + 7, month).ptr != at + 7 ||
      std::from_chars(at + 8, at + 10, day).ptr != at + 10)
    return false;
  if (year < 1980 || month < 1 || month > 12 || day < 1 || day > 31) return false;
  UseVirtualClock(0, year, month, day);
  return true;
}

bool ReadPlace(const std::string& text, int& place) {
  const char* end = text.data() + text.size();
  return std::from_chars(text.data(), end, place).ptr == end && !text.empty() && place >= 1 &&
         place <= 10;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> words;
  bool cp437 = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      std::cout << Usage;
      return 0;
    }
    if (arg == "--version") {
      std::cout << "quorixtg-topten 1.0\n";
      return 0;
    }
    if (arg == "--cp437") {
      cp437 = true;
    } else if (arg.rfind("--date=", 0) == 0) {
      if (!ReadDate(arg.substr(7))) {
        std::cerr << "quorixtg-topten: " << arg << ": give the date as YYYY-MM-DD\n";
        return 2;
      }
    } else if (arg.rfind("--", 0) == 0) {
      std::cerr << "quorixtg-topten: " << arg << ": no such option\n" << Usage;
      return 2;
    } else {
      words.push_back(arg);
    }
  }
  const std::string command = words.empty() ? "" : words[0];
  int place = 0;
  const bool known =
      (command == "show" && words.size() == 2) ||
      ((command == "reset" || command == "archive") && words.size() == 2 && !cp437) ||
      (command == "remove" && words.size() == 3 && !cp437);
  if (!known) {
    std::cerr << Usage;
    return 2;
  }
  if (command == "remove" && !ReadPlace(words[1], place)) {
    std::cerr << "quorixtg-topten: " << words[1] << ": a place is a number from 1 to 10\n";
    return 2;
  }
  ListName = words.back();
  if (!BindList(ListName)) return 1;
  SetMachineShutdown(ReportStop);
  int code = 0;
  if (command == "show") code = Show(cp437);
  if (command == "remove") code = Change(ListChange::Remove, place);
  if (command == "reset") code = Change(ListChange::Reset, 0);
  if (command == "archive") code = Change(ListChange::Archive, 0);
  CloseAllDosHandles();
  return code;
}
