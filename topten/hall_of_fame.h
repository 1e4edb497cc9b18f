#pragma once
// The hall of fame: the winners of each period the top-ten list was archived
// at. BASE.HAL keeps every period, oldest first; the bulletin BASE.HOF and
// its colour copy BASE.HFC show the last twelve, newest first.
#include <cstdint>

// Periods the bulletin shows.
constexpr int HallBulletinPeriods = 12;

struct HallArchive {
  int Archived = 0;             // winners the record gained
  bool AlreadyKept = false;     // the record's last period already held them
  bool BulletinBehind = false;  // a bulletin could not be made anew
};

// Under the update lock, the list read into TopTenEntries: its winners (the
// places that hold an entry) appended to the record as a period that ends
// today, then the bulletins made anew. A list whose winners are the
// record's last period (an archive stopped before it reset the list) adds
// none again. Null when the record holds the winners; else why it does not.
const char* ArchiveWinners(HallArchive& result);
