#pragma once
// A clean door between tests: the door's state, parameters, screen,
// keyboard, checkpoints and clock as a fresh start leaves them, and the
// door set up for local play as the game tests and fuzz targets run it.
#include "base/door_clock.h"
#include "base/door_state.h"
#include "platform/console/keyboard.h"
#include "platform/console/screen.h"
#include "platform/dos/params.h"
#include "platform/pc/checkpoint.h"
#include "platform/pc/clock.h"

inline void ResetDoorForTest() {
  DoorState = DoorStateRecord{};
  SetDoorParameters("QUORIXTG", {});
  ResetScreen();
  ResetKeyboard();
  ResetCheckpoints();
  ResetClock();
}

// Local play with an hour allowed from now, under the door's own title and
// top-ten file name.
inline void SetLocalPlay() {
  DoorState.LocalMode = true;
  DoorState.MinutesAllowed = 60;
  DoorState.StartTime = SecondsOfDayNow();
  DoorState.GameTitle = ">>>>>>> QUORIX TRIVIA FOR MORVANE BBS <<<<<<";
  DoorState.BulletinBase = "QUORIXTG";
  DoorState.BulletinExt = ".TOP";
}
