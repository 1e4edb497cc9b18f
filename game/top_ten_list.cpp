// The top-ten list in memory and the reading of its file.
#include "base/caller_name.h"
#include "base/door_state.h"
#include "base/number_text.h"
#include "game/door_files.h"
#include "game/game_text.h"
#include "game/question_loop.h"
#include "game/top_ten.h"
#include "platform/dos/exit.h"
#include "platform/dos/files.h"
#include "platform/dos/system.h"
#include "platform/pc/clock.h"

ShortText<255> TopTenEntries[11];
uint8_t TopTenPercents[11];
bool TopTenUsable = true;

const ShortText<45> PlaceholderEntry("  0% .................YOUR NAME COULD BE HERE");
const ShortText<255> TopTenHeading("             - Top Ten Review -");

uint8_t EntryPercent(const ShortText<255>& entry) {
  ShortText<255> head(entry.View().substr(0, 3));
  return uint8_t(DecimalTextToNumber(head) & 0xFF);
}

void ClearTopTen() {
  for (int k = 1; k <= 10; ++k) {
    TopTenEntries[k] = PlaceholderEntry;
    TopTenPercents[k] = 0;
  }
}

void SortTopTen() {
  for (int k = 2; k <= 10; ++k) {
    for (int place = k; place > 1 && TopTenPercents[place] > TopTenPercents[place - 1]; --place) {
      ShortText<255> entry = TopTenEntries[place];
      TopTenEntries[place] = TopTenEntries[place - 1];
      TopTenEntries[place - 1] = entry;
      uint8_t percent = TopTenPercents[place];
      TopTenPercents[place] = TopTenPercents[place - 1];
      TopTenPercents[place - 1] = percent;
    }
  }
}

bool BeatsTopTen(int16_t percent) {
  for (int k = 1; k <= 10; ++k) {
    if (TopTenPercents[k] < percent) return true;
  }
  return false;
}

ShortText<255> DateText() {
  DosDate date = DosGetDate();
  return ZeroPad2(IntToText(date.Month)) + "-" + ZeroPad2(IntToText(date.Day)) + "-" +
         ZeroPad2(IntToText(date.Year % 100));
}

ShortText<255> BuildTopTenEntry(int16_t percent, const ShortText<255>& userName) {
  ShortText<255> entry = IntToText(percent);
  while (entry.Length < 3) entry = " " + entry;
  entry.Append("% ");
  const ShortText<255> printable = PrintableName(userName);
  ShortText<255> name;
  for (int i = 0; i < printable.Length && i < 25; ++i) name.Append(char(UpperKey(printable[i])));
  while (name.Length < 30) name = "." + name;
  return entry + name + ".." + DateText();
}

ShortText<255> TopTenFileName() {
  return DoorState.BulletinBase + TopTenExtension();
}

const char* TopTenExtension() {
  return DoorState.BulletinPathGiven ? ".BBS" : ".TOP";
}

uint16_t ReadTopTenFile() {
  if (!TopTenUsable) return DosPathNotFound;
  // A node creating the list holds it for a moment in compatibility mode,
  // which keeps readers out; a list this node may not read is no wait.
  const int64_t start = RealMillis();
  // The list may be a link a sysop made, to the BBS's bulletins; one that
  // another user planted is not followed.
  TopTenFile.TrustedLinksOnly = true;
  uint16_t status;
  do {
    status = ResetTextFile(TopTenFile);
  } while (status == DosAccessDenied && DosExtendedError() == DosSharingViolation &&
           PauseForOtherNode(start, TopTenBusyWaitSeconds));
  if (status != 0) return status;
  ShortText<255> line;
  bool more = true;
  for (int heading = 0; heading < 2 && more; ++heading) {
    more = ReadNextTextLine(TopTenFile, line, status);
  }
  // Lines past the tenth entry have no place and are left unread.
  for (int k = 1; k <= 10 && more; ++k)
    more = ReadNextTextLine(TopTenFile, TopTenEntries[k], status);
  if (status != 0) FatalIoStop(status, TopTenFile.Name);
  CloseTextFile(TopTenFile);
  return 0;
}

uint16_t ReadOrCreateTopTenFile() {
  uint16_t status = ReadTopTenFile();
  if (status != DosFileNotFound) return status;
  uint16_t handle = NoHandle;
  status = DosCreateNew(TopTenFile.Name, 0, handle, DosLinkRule::Trusted);
  if (status == DosOk) {
    DosClose(handle);
    return DosOk;
  }
  // Another node made it, or put its list in place, since the read; or
  // this create made it but another node, reading it already, refused the
  // create's open.
  if (status == DosFileExists || DosExtendedError() == DosSharingViolation) {
    return ReadTopTenFile();
  }
  return status;
}
