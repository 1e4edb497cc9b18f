// Writing the top-ten file and its colour bulletin after a new entry.
//
// Other nodes may update the list while this caller plays, so the update
// takes the list as it stands in the file, under the update lock. Each file
// is written whole to a temporary file beside it and only then put in its
// place, so that readers see the old file or the new one, never a part.
#include "base/door_state.h"
#include "game/door_files.h"
#include "game/game_text.h"
#include "game/question_loop.h"
#include "game/top_ten.h"
#include "platform/dos/files.h"
#include "platform/dos/sysop_log.h"
#include "platform/pc/random.h"

namespace {

constexpr char Escape = 0x1B;

ShortText<255> ListLine(int line) {
  if (line == 1) return DoorState.GameTitle;
  if (line == 2) return TopTenHeading;
  return TopTenEntries[line - 2];
}

// The twelve lines, plain or each in a colour drawn afresh; false when any
// write failed.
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
  return whole;
}

ShortText<255> NameWith(const char* ext) {
  return DoorState.BulletinBase + ext;
}

// Writes one of the two files whole to its temporary file beside it; false
// when it could not, with nothing left under the temporary name.
bool WriteTemporary(const char* tempExt, bool colour) {
  const std::string temp = NameWith(tempExt).Str();
  // What a killed node left under the temporary name goes first (a link as
  // a link); the new file is then made only where nothing is, so that no
  // file planted there is written through or put in the list's place.
  DosDelete(temp.c_str());
  BindSharedTextFile(TopTenFile, NameWith(tempExt));
  if (RewriteNewTextFile(TopTenFile) != 0) return false;
  bool whole = WriteListLines(colour) && CommitTextFile(TopTenFile) == 0;
  whole = CloseTextFile(TopTenFile) == 0 && whole;
  if (!whole) DosDelete(temp.c_str());
  return whole;
}

// Puts a written temporary file in the place of the file with ext, in one
// step; false, with the temporary file gone, when it cannot. A link a
// sysop made at the name stays and leads to the new file.
bool PutInPlace(const char* tempExt, const char* ext) {
  DoorState.BulletinExt = ext;
  const std::string temp = NameWith(tempExt).Str();
  if (DosReplace(temp.c_str(), NameWith(ext).Str().c_str(), DosLinkRule::Trusted) == 0) {
    return true;
  }
  DosDelete(temp.c_str());
  return false;
}

constexpr const char* PushedOutWhy = "the list filled with better scores meanwhile";

// Under the lock: the list as the file holds it now, with this caller's
// entry added when it still beats one of the ten, written. Null when the
// list file holds the entry, else why it does not.
const char* StoreEntry(const ShortText<255>& entry, uint8_t percent) {
  if (!TakeCurrentTopTen()) return "the list could not be read";
  SortTopTen();
  if (!BeatsTopTen(percent)) return PushedOutWhy;
  TopTenEntries[10] = entry;
  TopTenPercents[10] = percent;
  SortTopTen();
  if (!WriteTemporary(".$TT", false)) return "the list could not be written";
  // Both files are written before either is put in place, and then put in
  // place one right after the other: the colour copy can lag the list only
  // for a node killed between the two steps, until the next update.
  const bool bulletin = WriteTemporary(".$CL", true);
  if (!PutInPlace(".$TT", TopTenExtension())) {
    if (bulletin) DosDelete(NameWith(".$CL").Str().c_str());
    return "the list could not be written";
  }
  if (bulletin) PutInPlace(".$CL", ".CLR");
  return nullptr;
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

TopTenStore WriteTopTenFiles() {
  // The new entry waits at place 10.
  const ShortText<255> entry = TopTenEntries[10];
  const uint8_t percent = TopTenPercents[10];
  const char* why = "the update lock could not be taken";
  uint16_t lock = NoHandle;
  const uint16_t lockStatus = TopTenUsable ? TakeTopTenLock(lock) : uint16_t(DosPathNotFound);
  if (!TopTenUsable) why = "the /P base cannot name the list";
  if (lockStatus == DosLockViolation) why = "another node held the update lock throughout";
  if (lockStatus == 0) {
    why = StoreEntry(entry, percent);
    ReleaseTopTenLock(lock);
  }
  BindSharedTextFile(TopTenFile, TopTenFileName());
  LogTopTenEntry(why == nullptr, entry.Str(), why ? why : "");
  if (why == nullptr) return TopTenStore::Stored;
  return why == PushedOutWhy ? TopTenStore::PushedOut : TopTenStore::Failed;
}
