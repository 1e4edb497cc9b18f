#pragma once
// Scripts for unattended runs and tests, one step a line:
//   expect TEXT | send TEXT | key NAME | wait SECONDS | hangup | screen FILE
// The same format drives the local keyboard (--keys) and a scripted caller
// (--comN=script:FILE).
#include <string>
#include <vector>

enum class ScriptOp { Expect, Send, Key, Wait, HangUp, SaveScreen };

struct ScriptStep {
  ScriptOp Op;
  std::string Text;    // expect, send (escapes decoded), screen file
  int ScanCode = 0;    // key
  double Seconds = 0;  // wait
  int LineNumber = 0;
};

// Parse a script file; on failure false and "FILE:LINE: what is wrong".
bool ParseScript(const std::string& path, std::vector<ScriptStep>& steps, std::string& error);
bool ParseScriptText(const std::string& text, const std::string& name,
                     std::vector<ScriptStep>& steps, std::string& error);
