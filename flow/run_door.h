#pragma once
// The door's entry and its whole spine: start-up, the phases, the closing.
#include "flow/short_text.h"
#include "sharefile/shared_text_file.h"

// The title line of the door's screens and files.
inline constexpr const char* GameTitleText = ">>>>>>> QUORIX TRIVIA FOR MORVANE BBS <<<<<<";

void RunDoor();
void ShowBanner();
void DoorExitStep();

// The door's files, bound at start-up.
extern SharedTextFile DoorInfoFile;
extern SharedTextFile TopTenFile;
extern SharedTextFile LimitsFile;
// The question file: a DOS handle, records of 247 bytes; NoHandle when closed.
extern uint16_t QuestionFileHandle;
