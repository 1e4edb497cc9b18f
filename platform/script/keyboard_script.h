#pragma once
// The local keyboard script: keys into the BIOS queue, expect on the screen.
// name is the script's file name for the "FILE:LINE:" of its messages.
#include <string>
#include <vector>

#include "platform/script/script.h"

void StartKeyboardScript(std::vector<ScriptStep> steps, const std::string& name);
void StartKeyboardScript(std::vector<ScriptStep> steps);
// Ends the keyboard script and takes its screen tap away (at the end of the run).
void StopKeyboardScript();

// Steps that one side cannot take: hangup on the local keyboard, key for a
// caller (a caller's line carries characters, not scan codes). False with
// "FILE:LINE: ..." in error.
bool CheckScriptSide(const std::vector<ScriptStep>& steps, bool caller, const std::string& name,
                     std::string& error);
