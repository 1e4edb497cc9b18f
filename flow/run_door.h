#pragma once
// The door's entry and its whole spine: start-up, the phases, the closing.

// The title line of the door's screens and files.
inline constexpr const char* GameTitleText = ">>>>>>> QUORIX TRIVIA FOR MORVANE BBS <<<<<<";

void RunDoor();
void ShowBanner();
void DoorExitStep();
