#pragma once
// The top-ten list, its file and its colour bulletin.
#include <cstdint>

#include "base/short_text.h"
#include "game/bulletin_files.h"

extern ShortText<255> TopTenEntries[11];  // places 1..10
extern uint8_t TopTenPercents[11];
// False when the list's names cannot be used at all (a /P base that names
// no file, or is too long): the game is played without a list, as with a
// list that cannot be opened, and no file is made from the base.
extern bool TopTenUsable;

// A game of fewer answers than this never enters the list.
constexpr int16_t TopTenLeastAnswers = 20;

void ShowTopTen(bool afterEntry);
// What became of the caller's entry in the update.
enum class TopTenStore : uint8_t {
  Stored,     // the list file now holds it
  PushedOut,  // other callers' better scores filled the list meanwhile
  Failed,     // a fault kept it out (the lock, a read, a write)
};
TopTenStore WriteTopTenFiles();
bool BeatsTopTen(int16_t percent);
void EnterTopTen();
ShortText<255> DateText();

// "  0% .................YOUR NAME COULD BE HERE", for places no player holds.
extern const ShortText<45> PlaceholderEntry;
extern const ShortText<255> TopTenHeading;

// The percentage in an entry's first three characters, a decimal number
// (no "$" hexadecimal); 0 when they are no number. Only the low 8 bits
// are kept.
uint8_t EntryPercent(const ShortText<255>& entry);
// The entry the game builds: percentage, name in dots, date.
ShortText<255> BuildTopTenEntry(int16_t percent, const ShortText<255>& userName);
void ClearTopTen();  // every place the placeholder, at 0 percent
// Highest percentage first; equal percentages keep their order.
void SortTopTen();
// Reads the top-ten file through TopTenFile into the places, from place 1
// on; places past the last line keep what they hold. The status is the
// open's, which is tried again while another node holds the file for a
// moment; a failure while reading is the fatal stop.
uint16_t ReadTopTenFile();
// Reads the top-ten file, and creates it empty when it is missing (only
// then: never over a list another node has just put in place, which is
// read instead). 0 when there is a list to show.
uint16_t ReadOrCreateTopTenFile();
// The update lock held: the title, the heading and the ten places written
// as the top-ten file and its colour bulletin.
BulletinPairPut PutTopTenFiles();
// The places as the top-ten file holds them now (a missing file: every
// place the placeholder). False, with the places as they were, when the
// file is there but cannot be read.
bool TakeCurrentTopTen();
// BulletinBase with the top-ten file's extension.
ShortText<255> TopTenFileName();
// The list file's extension: ".BBS" beside a base given with /P, else ".TOP".
const char* TopTenExtension();

// The update lock: one node at a time takes the list from the file, adds
// its entry and puts the new files in place. Held through a lock file of
// its own beside the list, BASE.$LK, which is never replaced; any user who
// can read it can take it, at every DOS version. 0, or the DOS error:
// 33 when another node held it for the whole wait.
uint16_t TakeTopTenLock(uint16_t& handle);
void ReleaseTopTenLock(uint16_t handle);

// Waits on other nodes count real seconds, even on the virtual clock: the
// other node runs in real time. How long a node waits for another's update
// to finish:
constexpr int TopTenLockWaitSeconds = 10;
// and how long the list may stay busy (another node holds it for a moment
// while it creates it) before it counts as a file that cannot be opened:
constexpr int TopTenBusyWaitSeconds = 2;
// A pause of about a millisecond of real time while another node holds a
// file; false, without pausing, once boundSeconds of real time have passed
// since startMs (RealMillis).
bool PauseForOtherNode(int64_t startMs, int boundSeconds);
