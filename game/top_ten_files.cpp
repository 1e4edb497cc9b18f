// Writing the top-ten file and its colour bulletin after a new entry.
//
// Other nodes may update the list while this caller plays, so the update
// takes the list as it stands in the file, under the update lock. Each file
// is written whole to a temporary file beside it and only then put in its
// place, so that readers see the old file or the new one, never a part.
#include <string>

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

// The first failing call of the update, for the sysop's log.
std::string StoreFailure;

// False, with the call noted when it is the first to fail, unless status is 0.
bool Succeeded(uint16_t status, const char* call, const std::string& name) {
  if (status != 0 && StoreFailure.empty()) {
    StoreFailure = FileFailureText(call, name.c_str(), status);
  }
  return status == 0;
}

// What stopped the update: the DOS layer's first failure (a write cut
// short), else the first call that failed.
std::string StoreFailureText() {
  const std::string held = FirstHeldFileFailure();
  return held.empty() ? StoreFailure : held;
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
  if (!Succeeded(RewriteNewTextFile(TopTenFile), "create", temp)) return false;
  bool whole = WriteListLines(colour) && Succeeded(CommitTextFile(TopTenFile), "flush", temp);
  whole = Succeeded(CloseTextFile(TopTenFile), "close", temp) && whole;
  if (!whole) DosDelete(temp.c_str());
  return whole;
}

// Puts a written temporary file in the place of the file with ext, in one
// step; false, with the temporary file gone, when it cannot. A link a
// sysop made at the name stays and leads to the new file.
bool PutInPlace(const char* tempExt, const char* ext) {
  DoorState.BulletinExt = ext;
  const std::string temp = NameWith(tempExt).Str();
  const uint16_t status =
      DosReplace(temp.c_str(), NameWith(ext).Str().c_str(), DosLinkRule::Trusted);
  if (Succeeded(status, ("rename " + temp + " over").c_str(), NameWith(ext).Str())) return true;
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
  // place one right after the other: the colour copy lags the list when it
  // could not be written or put in place (said in the log), or for a node
  // killed between the two steps, until the next update.
  HoldFileFailures(true);
  StoreFailure.clear();
  const bool bulletin = WriteTemporary(".$CL", true);
  const std::string bulletinFailure = StoreFailureText();
  if (!PutInPlace(".$TT", TopTenExtension())) {
    if (bulletin) DosDelete(NameWith(".$CL").Str().c_str());
    return "the list could not be written";
  }
  if (!bulletin) {
    LogColourCopyBehind(NameWith(".CLR").Str(), bulletinFailure);
  } else if (!PutInPlace(".$CL", ".CLR")) {
    LogColourCopyBehind(NameWith(".CLR").Str(), StoreFailureText());
  }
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
  // The caller has been congratulated: a run that ends before the verdict
  // still logs the entry. The DOS layer's failures go into the verdict's
  // line rather than lines of their own.
  NoteTopTenPending(entry.Str());
  HoldFileFailures(true);
  StoreFailure.clear();
  uint16_t lock = NoHandle;
  const uint16_t lockStatus = TopTenUsable ? TakeTopTenLock(lock) : uint16_t(DosPathNotFound);
  if (!TopTenUsable) why = "the /P base cannot name the list";
  if (lockStatus == DosLockViolation) why = "another node held the update lock throughout";
  if (lockStatus == 0) {
    why = StoreEntry(entry, percent);
    ReleaseTopTenLock(lock);
  }
  std::string detail = why ? why : "";
  const std::string failure = StoreFailureText();
  if (why && !failure.empty()) detail += ": " + failure;
  HoldFileFailures(false);
  BindSharedTextFile(TopTenFile, TopTenFileName());
  LogTopTenEntry(why == nullptr, entry.Str(), detail);
  if (why == nullptr) return TopTenStore::Stored;
  return why == PushedOutWhy ? TopTenStore::PushedOut : TopTenStore::Failed;
}
