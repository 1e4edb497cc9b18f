// Writing a bulletin whole beside it and putting it in its place.
#include "game/bulletin_files.h"

#include "base/door_state.h"
#include "game/door_files.h"
#include "game/game_text.h"
#include "platform/dos/files.h"
#include "platform/dos/sysop_log.h"
#include "platform/pc/random.h"

namespace {

constexpr char Escape = 0x1B;

// The lines, plain or each in a colour drawn afresh; false when any write
// failed.
bool WriteLines(const ShortText<255>* lines, int count, bool colour) {
  bool whole = true;
  for (int line = 0; line < count; ++line) {
    if (colour) {
      ShortText<255> start;
      start.Append(Escape);
      start.Append("[" + IntToText(int32_t(31 + Random(6))) + ";40;1m");
      whole = WriteText(TopTenFile, start) == 0 && whole;
    }
    whole = WriteText(TopTenFile, lines[line]) == 0 && whole;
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

// The first failing call since the last ClearBulletinFailure.
std::string StoreFailure;

// False, with the call noted when it is the first to fail, unless status is 0.
bool Succeeded(uint16_t status, const char* call, const std::string& name) {
  if (status != 0 && StoreFailure.empty()) {
    StoreFailure = FileFailureText(call, name.c_str(), status);
  }
  return status == 0;
}

}  // namespace

void ClearBulletinFailure() {
  StoreFailure.clear();
}

std::string BulletinFailureText() {
  const std::string held = FirstHeldFileFailure();
  return held.empty() ? StoreFailure : held;
}

bool WriteBulletinTemporary(const char* tempExt, const ShortText<255>* lines, int count,
                            bool colour) {
  const std::string temp = NameWith(tempExt).Str();
  // What a killed process left under the temporary name goes first (a link
  // as a link); the new file is then made only where nothing is, so that no
  // file planted there is written through or put in the bulletin's place.
  DosDelete(temp.c_str());
  BindSharedTextFile(TopTenFile, NameWith(tempExt));
  if (!Succeeded(RewriteNewTextFile(TopTenFile), "create", temp)) return false;
  bool whole =
      WriteLines(lines, count, colour) && Succeeded(CommitTextFile(TopTenFile), "flush", temp);
  whole = Succeeded(CloseTextFile(TopTenFile), "close", temp) && whole;
  if (!whole) DosDelete(temp.c_str());
  return whole;
}

bool PutBulletinInPlace(const char* tempExt, const char* ext) {
  DoorState.BulletinExt = ext;
  const std::string temp = NameWith(tempExt).Str();
  const uint16_t status =
      DosReplace(temp.c_str(), NameWith(ext).Str().c_str(), DosLinkRule::Trusted);
  if (Succeeded(status, ("rename " + temp + " over").c_str(), NameWith(ext).Str())) return true;
  DosDelete(temp.c_str());
  return false;
}

BulletinPairPut PutBulletinPair(const BulletinPair& pair, const ShortText<255>* lines, int count) {
  BulletinPairPut put;
  if (!WriteBulletinTemporary(pair.PlainTemp, lines, count, false)) return put;
  // The colour copy's own failure, apart from the plain one's.
  HoldFileFailures(true);
  ClearBulletinFailure();
  const bool colour = WriteBulletinTemporary(pair.ColourTemp, lines, count, true);
  const std::string colourFailure = BulletinFailureText();
  // A failure putting the plain file in place is its own, not the colour
  // copy's before it.
  HoldFileFailures(true);
  ClearBulletinFailure();
  if (!PutBulletinInPlace(pair.PlainTemp, pair.PlainExt)) {
    if (colour) DosDelete(NameWith(pair.ColourTemp).Str().c_str());
    return put;
  }
  put.Plain = true;
  if (!colour) {
    put.ColourFailure = colourFailure;
  } else if (!PutBulletinInPlace(pair.ColourTemp, pair.ColourExt)) {
    put.ColourFailure = BulletinFailureText();
  } else {
    put.Colour = true;
  }
  if (!put.Colour) LogColourCopyBehind(NameWith(pair.ColourExt).Str(), put.ColourFailure);
  return put;
}
