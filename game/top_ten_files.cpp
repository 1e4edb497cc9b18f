// Writing the top-ten file and its colour bulletin after a new entry.
//
// Other nodes may update the list while this caller plays, so the update
// takes the list as it stands in the file, under the update lock. Each file
// is written whole to a temporary file beside it and only then put in its
// place (game/bulletin_files.h), so that readers see the old file or the
// new one, never a part.
#include <string>

#include "base/door_state.h"
#include "game/bulletin_files.h"
#include "game/door_files.h"
#include "game/game_text.h"
#include "game/question_loop.h"
#include "game/top_ten.h"
#include "platform/dos/files.h"
#include "platform/dos/sysop_log.h"

namespace {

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
  return PutTopTenFiles().Plain ? nullptr : "the list could not be written";
}

}  // namespace

BulletinPairPut PutTopTenFiles() {
  ShortText<255> lines[12] = {DoorState.GameTitle, TopTenHeading};
  for (int k = 1; k <= 10; ++k) lines[k + 1] = TopTenEntries[k];
  return PutBulletinPair({".$TT", TopTenExtension(), ".$CL", ".CLR"}, lines, 12);
}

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
  ClearBulletinFailure();
  uint16_t lock = NoHandle;
  const uint16_t lockStatus = TopTenUsable ? TakeTopTenLock(lock) : uint16_t(DosPathNotFound);
  if (!TopTenUsable) why = "the /P base cannot name the list";
  if (lockStatus == DosLockViolation) why = "another node held the update lock throughout";
  if (lockStatus == 0) {
    why = StoreEntry(entry, percent);
    ReleaseTopTenLock(lock);
  }
  std::string detail = why ? why : "";
  const std::string failure = BulletinFailureText();
  if (why && !failure.empty()) detail += ": " + failure;
  HoldFileFailures(false);
  BindSharedTextFile(TopTenFile, TopTenFileName());
  LogTopTenEntry(why == nullptr, entry.Str(), detail);
  if (why == nullptr) return TopTenStore::Stored;
  return why == PushedOutWhy ? TopTenStore::PushedOut : TopTenStore::Failed;
}
