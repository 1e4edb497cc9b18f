#pragma once
// The program-wide state of one door run.
#include <cstdint>

#include "base/short_text.h"

// The time of day in whole seconds, 0 to 86 399.
using SecondsOfDay = int32_t;

struct DoorStateRecord {
  ShortText<255> UserName;
  int16_t SecurityLevel = 0;
  uint16_t BaudRate = 0;
  uint16_t PortRate = 0;
  bool UseConnectRate = false;
  uint8_t ComPort = 0;
  int16_t StatusLineSwitch = 0;
  ShortText<255> DoorFileName;
  bool LocalMode = false;
  bool IsRemote = false;
  bool AnsiColour = false;
  int16_t MinutesAllowed = 0;
  SecondsOfDay StartTime = 0;
  int16_t LastQuestion = 0;
  int16_t RightCount = 0;
  int16_t WrongCount = 0;
  uint8_t TimeoutRun = 0;
  bool QuitRequested = false;
  uint8_t LastKey = 0;
  ShortText<79> BulletinBase;
  ShortText<4> BulletinExt;
  bool BulletinPathGiven = false;
  ShortText<255> GameTitle;
  ShortText<255> UsageLine;
  bool StopOutput = false;
};

extern DoorStateRecord DoorState;
