#pragma once
// The door's entry and its whole spine: start-up, the phases, the closing.

void RunDoor();
void ShowBanner();
void DoorExitStep();
