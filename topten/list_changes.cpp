// The tool's changes to the top-ten list, under the door's update lock.
#include "topten/list_changes.h"

#include "game/door_files.h"
#include "game/top_ten.h"
#include "platform/dos/files.h"
#include "platform/dos/sysop_log.h"

const char* const PlaceHoldsNoEntry = "holds no entry";

namespace {

// The places as the file holds them, then the change, then the list written.
ListChangeResult ChangeUnderLock(ListChange change, int place) {
  ListChangeResult result;
  if (!TakeCurrentTopTen()) {
    result.Why = "the list could not be read";
    return result;
  }
  if (change == ListChange::Remove) {
    result.Removed = TopTenEntries[place];
    if (TopTenEntries[place] == PlaceholderEntry.View()) {
      result.Why = PlaceHoldsNoEntry;
      return result;
    }
    for (int k = place; k < 10; ++k) {
      TopTenEntries[k] = TopTenEntries[k + 1];
      TopTenPercents[k] = TopTenPercents[k + 1];
    }
    TopTenEntries[10] = PlaceholderEntry;
    TopTenPercents[10] = 0;
  } else {
    if (change == ListChange::Archive) {
      result.Why = ArchiveWinners(result.Hall);
      if (result.Why) return result;
    }
    ClearTopTen();
  }
  const BulletinPairPut put = PutTopTenFiles();
  if (!put.Plain) result.Why = "the list could not be written";
  result.ColourBehind = put.Plain && !put.Colour;
  result.Failure = put.Plain ? put.ColourFailure : BulletinFailureText();
  return result;
}

}  // namespace

ListChangeResult ChangeTopTen(ListChange change, int place) {
  ListChangeResult result;
  // The DOS layer's failures are kept for the tool's own message.
  HoldFileFailures(true);
  ClearBulletinFailure();
  uint16_t lock = NoHandle;
  const uint16_t status = TakeTopTenLock(lock);
  if (status == DosLockViolation) {
    result.Why = "another node held the update lock throughout the wait";
  } else if (status != 0) {
    result.Why = "the update lock could not be taken";
  } else {
    result = ChangeUnderLock(change, place);
    ReleaseTopTenLock(lock);
  }
  if (result.Why && result.Failure.empty()) result.Failure = BulletinFailureText();
  HoldFileFailures(false);
  BindSharedTextFile(TopTenFile, TopTenFileName());
  return result;
}
