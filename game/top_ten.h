#pragma once
// The top-ten list, its file and its colour bulletin.
#include <cstdint>

#include "flow/short_text.h"

extern ShortText<255> TopTenEntries[11];  // places 1..10
extern uint8_t TopTenPercents[11];

void ShowTopTen(bool afterEntry);
void WriteTopTenFiles();
bool BeatsTopTen(int16_t percent);
void EnterTopTen();
ShortText<255> DateText();
ShortText<255> ZeroPad2(const ShortText<255>& text);

// "  0% .................YOUR NAME COULD BE HERE", for places no player holds.
extern const ShortText<45> PlaceholderEntry;
extern const ShortText<255> TopTenHeading;

// The percentage in an entry's first three characters; 0 when they are no
// number. Only the low 8 bits are kept.
uint8_t EntryPercent(const ShortText<255>& entry);
// The entry the game builds: percentage, name in dots, date.
ShortText<255> BuildTopTenEntry(int16_t percent, const ShortText<255>& userName);
void ClearTopTen();  // every place the placeholder, at 0 percent
// Highest percentage first; equal percentages keep their order.
void SortTopTen();
// Reads the top-ten file through TopTenFile into the places, from place 1
// on; places past the last line keep what they hold. The status is the
// open's; a failure while reading is the fatal stop.
uint16_t ReadTopTenFile();
// The places as the top-ten file holds them now (a missing file: every
// place the placeholder). False, with the places as they were, when the
// file is there but cannot be read.
bool TakeCurrentTopTen();
// BulletinBase with the top-ten file's extension.
ShortText<255> TopTenFileName();

// The update lock: one node at a time takes the list from the file, adds
// its entry and puts the new files in place. Held through a small file of
// its own beside the list, which is never replaced, opened deny-all.
bool TakeTopTenLock(uint16_t& handle);
void ReleaseTopTenLock(uint16_t handle);
// How long a node waits for another's update to finish, in clock seconds.
constexpr int TopTenLockWaitSeconds = 10;
