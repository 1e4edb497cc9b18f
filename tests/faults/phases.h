#pragma once
// The door's waiting places a fault can meet it at, and how a caller or the
// local keyboard brings it there.
#include <string>

#include "tests/faults/door_process.h"

enum class Phase { ColourQuestion, QuestionWait, MidScreen, TopTenEnter };

const char* PhaseName(Phase phase);

// The line rate for a remote caller at this phase: slow and paced for the
// middle of a screen, so that the door is still writing it when the fault comes.
int PhaseRate(Phase phase);
std::string PhaseLineFlags(Phase phase);

// Plays the caller's side up to the phase; false when the door never got there.
bool CallerReaches(TcpCaller& caller, Phase phase);

// A keyboard script that brings a local door to the phase and then writes
// the file `marker`, after which it types nothing more.
std::string KeysToReach(Phase phase, const std::string& marker);
