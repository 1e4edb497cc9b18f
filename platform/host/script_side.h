#pragma once
// The two sides of a script, with the script's file name for the
// "FILE:LINE:" of their messages.
#include <memory>
#include <string>
#include <vector>

#include "platform/host/script.h"
#include "platform/host/transport.h"

std::unique_ptr<Transport> MakeScriptTransport(std::vector<ScriptStep> steps,
                                               const std::string& name);
void StartKeyboardScript(std::vector<ScriptStep> steps, const std::string& name);
// Ends the keyboard script and takes its screen tap away (at the end of the run).
void StopKeyboardScript();

// Steps that one side cannot take: hangup on the local keyboard, key for a
// caller (a caller's line carries characters, not scan codes). False with
// "FILE:LINE: ..." in error.
bool CheckScriptSide(const std::vector<ScriptStep>& steps, bool caller, const std::string& name,
                     std::string& error);
