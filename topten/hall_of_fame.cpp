// The hall-of-fame record and its bulletins, written as the door writes the
// list: whole beside them, then put in place in one step.
#include "topten/hall_of_fame.h"

#include <vector>

#include "base/door_state.h"
#include "game/bulletin_files.h"
#include "game/door_files.h"
#include "game/top_ten.h"
#include "platform/dos/files.h"

namespace {

using Line = ShortText<255>;

const Line HallHeading("              - Hall of Fame -");
const Line NoPeriodYet("  No winners archived yet");

// A period of the record: its label line ("  Top ten of 12-01-26 to
// 01-01-27") and the lines of its winners after it.
struct Period {
  size_t First = 0;
  size_t Count = 0;  // the label and the winners
};

bool HoldsEntry(const Line& entry) {
  return !entry.Empty() && !(entry == PlaceholderEntry.View());
}

// The record's lines; a missing record has none. False when it is there but
// cannot be read.
bool ReadRecord(std::vector<Line>& lines) {
  BindSharedTextFile(TopTenFile, DoorState.BulletinBase + ".HAL");
  // Shared as the list is: a link another user planted is not followed.
  TopTenFile.TrustedLinksOnly = true;
  uint16_t status = ResetTextFile(TopTenFile);
  if (status == DosFileNotFound) return true;
  if (status != 0) return false;
  Line line;
  while (ReadNextTextLine(TopTenFile, line, status)) lines.push_back(line);
  CloseTextFile(TopTenFile);
  return status == 0;
}

// Periods are apart by empty lines.
std::vector<Period> SplitPeriods(const std::vector<Line>& lines) {
  std::vector<Period> periods;
  bool inPeriod = false;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].Empty()) {
      inPeriod = false;
    } else if (!inPeriod) {
      periods.push_back({i, 1});
      inPeriod = true;
    } else {
      ++periods.back().Count;
    }
  }
  return periods;
}

bool SameWinners(const std::vector<Line>& lines, const Period& period,
                 const std::vector<Line>& winners) {
  if (period.Count != winners.size() + 1) return false;
  for (size_t i = 0; i < winners.size(); ++i) {
    if (!(lines[period.First + 1 + i] == winners[i].View())) return false;
  }
  return true;
}

// "  Top ten of FROM to TODAY", FROM the end of the period before; "  Top
// ten to TODAY" for the first.
Line PeriodLabel(const std::vector<Line>& lines, const std::vector<Period>& periods) {
  Line label("  Top ten ");
  if (!periods.empty()) {
    const std::string_view last = lines[periods.back().First].View();
    const size_t to = last.rfind(" to ");
    if (to != std::string_view::npos) label.Append("of " + std::string(last.substr(to + 4)) + " ");
  }
  return label + "to " + DateText();
}

// The bulletin: the title, the heading, the last periods newest first.
std::vector<Line> BulletinLines(const std::vector<Line>& lines,
                                const std::vector<Period>& periods) {
  std::vector<Line> bulletin = {DoorState.GameTitle, HallHeading};
  int shown = 0;
  for (size_t p = periods.size(); p > 0 && shown < HallBulletinPeriods; --p, ++shown) {
    bulletin.emplace_back();
    for (size_t i = 0; i < periods[p - 1].Count; ++i)
      bulletin.push_back(lines[periods[p - 1].First + i]);
  }
  if (periods.empty()) bulletin.insert(bulletin.end(), {Line(), NoPeriodYet});
  return bulletin;
}

}  // namespace

const char* ArchiveWinners(HallArchive& result) {
  result = HallArchive();
  std::vector<Line> winners;
  for (int k = 1; k <= 10; ++k) {
    if (HoldsEntry(TopTenEntries[k])) winners.push_back(TopTenEntries[k]);
  }
  std::vector<Line> lines;
  if (!ReadRecord(lines)) return "the hall of fame could not be read";
  std::vector<Period> periods = SplitPeriods(lines);
  result.AlreadyKept =
      !winners.empty() && !periods.empty() && SameWinners(lines, periods.back(), winners);
  if (!winners.empty() && !result.AlreadyKept) {
    while (!lines.empty() && lines.back().Empty()) lines.pop_back();
    if (!lines.empty()) lines.emplace_back();
    lines.push_back(PeriodLabel(lines, periods));
    lines.insert(lines.end(), winners.begin(), winners.end());
    if (!WriteBulletinTemporary(".$HA", lines.data(), int(lines.size()), false) ||
        !PutBulletinInPlace(".$HA", ".HAL"))
      return "the hall of fame could not be written";
    result.Archived = int(winners.size());
    periods = SplitPeriods(lines);
  }
  const std::vector<Line> bulletin = BulletinLines(lines, periods);
  const BulletinPairPut put =
      PutBulletinPair({".$HO", ".HOF", ".$HC", ".HFC"}, bulletin.data(), int(bulletin.size()));
  result.BulletinBehind = !put.Plain || !put.Colour;
  return nullptr;
}
