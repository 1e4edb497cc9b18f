// Writing the top-ten file and its colour bulletin after a new entry.
//
// Other nodes may update the list while this caller plays, so the update
// takes the list as it stands in the file, under the update lock. Each file
// is written whole to a temporary file beside it and only then put in its
// place, so that readers see the old file or the new one, never a part.
#include "flow/door_state.h"
#include "flow/run_door.h"
#include "game/question_loop.h"
#include "game/top_ten.h"
#include "platform/dos/files.h"
#include "platform/pc/random.h"

namespace {

constexpr char Escape = 0x1B;

ShortText<255> ListLine(int line) {
  if (line == 1) return DoorState.GameTitle;
  if (line == 2) return TopTenHeading;
  return TopTenEntries[line - 2];
}

// The twelve lines, plain or each in a colour drawn afresh; false when any
// write or the close failed.
bool WriteListLines(bool colour) {
  bool whole = true;
  for (int line = 1; line <= 12; ++line) {
    if (colour) {
      ShortText<255> start;
      start.Append(Escape);
      start.Append("[" + IntToText(int32_t(31 + Random(6))) + ";40;1m");
      whole = WriteText(TopTenFile, start) == 0 && whole;
    }
    whole = WriteText(TopTenFile, ListLine(line)) == 0 && whole;
    if (colour) {
      ShortText<255> end;
      end.Append(Escape);
      end.Append("[0;40m");
      whole = WriteText(TopTenFile, end) == 0 && whole;
    }
    whole = WriteLineEnd(TopTenFile) == 0 && whole;
  }
  return CloseTextFile(TopTenFile) == 0 && whole;
}

bool CommitFile(const std::string& name) {
  uint16_t handle = NoHandle;
  if (DosOpen(name.c_str(), 0x42, handle) != DosOk) return false;
  bool done = DosCommit(handle) == DosOk;
  DosClose(handle);
  return done;
}

// Writes one of the two files through a temporary file; false when it
// could not be written whole, in which case the file in place is untouched.
bool PutListFile(const ShortText<4>& ext, const char* tempExt, bool colour) {
  DoorState.BulletinExt = ext;
  const std::string target = (DoorState.BulletinBase + DoorState.BulletinExt).Str();
  const ShortText<255> tempName = DoorState.BulletinBase + tempExt;
  BindSharedTextFile(TopTenFile, tempName);
  if (RewriteTextFile(TopTenFile) != 0) return false;
  const std::string temp = tempName.Str();
  if (WriteListLines(colour) && CommitFile(temp) && DosReplace(temp.c_str(), target.c_str()) == 0) {
    return true;
  }
  DosDelete(temp.c_str());
  return false;
}

// The list as the file holds it now, with this caller's entry (waiting at
// place 10) added when it still beats one of the ten. False when there is
// nothing to write: the file cannot be read, or the entry no longer places.
bool TakeListFromFile() {
  const ShortText<255> entry = TopTenEntries[10];
  const uint8_t percent = TopTenPercents[10];
  if (!TakeCurrentTopTen()) return false;
  SortTopTen();
  if (!BeatsTopTen(percent)) return false;
  TopTenEntries[10] = entry;
  TopTenPercents[10] = percent;
  return true;
}

}  // namespace

bool TakeCurrentTopTen() {
  ShortText<255> entries[11];
  uint8_t percents[11];
  for (int k = 1; k <= 10; ++k) {
    entries[k] = TopTenEntries[k];
    percents[k] = TopTenPercents[k];
  }
  ClearTopTen();
  BindSharedTextFile(TopTenFile, TopTenFileName());
  const uint16_t status = ReadTopTenFile();
  if (status != 0 && status != DosFileNotFound) {
    for (int k = 1; k <= 10; ++k) {
      TopTenEntries[k] = entries[k];
      TopTenPercents[k] = percents[k];
    }
    return false;
  }
  for (int k = 1; k <= 10; ++k) TopTenPercents[k] = EntryPercent(TopTenEntries[k]);
  return true;
}

void WriteTopTenFiles() {
  uint16_t lock = NoHandle;
  if (TakeTopTenLock(lock)) {
    if (TakeListFromFile()) {
      SortTopTen();
      if (PutListFile(DoorState.BulletinPathGiven ? ".BBS" : ".TOP", ".$TT", false)) {
        PutListFile(".CLR", ".$CL", true);
      }
    }
    ReleaseTopTenLock(lock);
  }
  BindSharedTextFile(TopTenFile, TopTenFileName());
}
