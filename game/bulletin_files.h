#pragma once
// Bulletins beside the top-ten list (BulletinBase and an extension): lines
// written plain, or each in a colour drawn afresh, to a temporary file
// beside the bulletin, which then takes the bulletin's place in one step, so
// that readers see the old file or the new one, never a part. Written
// through TopTenFile.
#include <string>

#include "base/short_text.h"

// Writes the lines whole to BulletinBase + tempExt; false when it could
// not, with nothing left under the temporary name.
bool WriteBulletinTemporary(const char* tempExt, const ShortText<255>* lines, int count,
                            bool colour);
// Puts the written temporary file in the place of BulletinBase + ext;
// false, with the temporary file gone, when it cannot. A link a sysop made
// at the name stays and leads to the new file.
bool PutBulletinInPlace(const char* tempExt, const char* ext);

// The first call that failed since ClearBulletinFailure, for the sysop:
// the DOS layer's first held failure (a write cut short), else the call.
void ClearBulletinFailure();
std::string BulletinFailureText();

// A bulletin and its colour copy: their temporary and final extensions.
struct BulletinPair {
  const char* PlainTemp;
  const char* PlainExt;
  const char* ColourTemp;
  const char* ColourExt;
};
struct BulletinPairPut {
  bool Plain = false;         // the plain bulletin holds the lines
  bool Colour = false;        // and so does its colour copy
  std::string ColourFailure;  // with Plain but not Colour: the call that failed
};
// Both files are written before either is put in place, and then put in
// place one right after the other: the colour copy lags the plain one when
// it could not be written or put in place (said in the sysop's log), or for
// a process killed between the two steps, until the next update. Nothing
// is put in place when the plain one cannot be.
BulletinPairPut PutBulletinPair(const BulletinPair& pair, const ShortText<255>* lines, int count);
