// The local keyboard script: its keys go into the BIOS queue, its expects
// read what the door wrote to the screen.
#include <memory>

#include "platform/console/cp437.h"
#include "platform/console/keyboard.h"
#include "platform/console/screen.h"
#include "platform/host/core/host_pump.h"
#include "platform/host/core/machine_stop.h"
#include "platform/pc/clock.h"
#include "platform/script/keyboard_script.h"
#include "platform/script/script_runner.h"

namespace {

struct KeyboardScriptAgent : HostAgent {
  KeyboardScriptAgent(std::vector<ScriptStep> steps, const std::string& name)
      : Runner(std::move(steps), name) {}

  bool Pump(bool) override {
    Keys.clear();
    bool did = Runner.Step(ClockMillis(), Keys);
    for (const TypedKey& key : Keys) {
      // A typed NUL is Ctrl+@, which the BIOS gives as 0 with scan code 03h.
      if (key.Char == 0 && key.ScanCode == 0) {
        PushKey(0, 0x03);
      } else {
        PushKey(key.Char, key.ScanCode);
      }
    }
    if (Runner.Failed()) RequestMachineStop(Runner.FailureMessage(), MachineErrorExit);
    return did;
  }
  int64_t NextDeadlineMs() override { return Runner.NextDeadline(); }
  int64_t QuietUntilMs() override { return Runner.QuietUntilMs(); }

  ScriptRunner Runner;
  std::vector<TypedKey> Keys;
};

std::unique_ptr<KeyboardScriptAgent> Keyboard;

void SeeScreenByte(uint8_t ch) {
  if (!Keyboard) return;
  Keyboard->Runner.See(&ch, 1);
  HostNoteWork();  // the script has new output to look at
}

// The screen holds code page 437 and the keyboard types it: a script
// written in UTF-8 is turned into those bytes; one that is not valid UTF-8
// (or has characters CP437 lacks) is taken as the bytes it holds.
void ToScreenBytes(std::string& text) {
  std::string bytes;
  size_t bad = 0;
  if (Utf8ToCp437(text, bytes, bad)) text = std::move(bytes);
}

}  // namespace

void StartKeyboardScript(std::vector<ScriptStep> steps, const std::string& name) {
  for (ScriptStep& step : steps) {
    if (step.Op == ScriptOp::Expect || step.Op == ScriptOp::Send) ToScreenBytes(step.Text);
  }
  StopKeyboardScript();
  Keyboard = std::make_unique<KeyboardScriptAgent>(std::move(steps), name);
  AddHostAgent(Keyboard.get());
  SetScreenTap(SeeScreenByte);
}

void StartKeyboardScript(std::vector<ScriptStep> steps) {
  StartKeyboardScript(std::move(steps), "keyboard script");
}

void StopKeyboardScript() {
  if (!Keyboard) return;
  SetScreenTap(nullptr);
  RemoveHostAgent(Keyboard.get());
  Keyboard.reset();
}

bool CheckScriptSide(const std::vector<ScriptStep>& steps, bool caller, const std::string& name,
                     std::string& error) {
  for (const ScriptStep& step : steps) {
    const char* refused = nullptr;
    if (!caller && step.Op == ScriptOp::HangUp) refused = "hangup is for a scripted caller only";
    if (caller && step.Op == ScriptOp::Key) {
      refused = "key is for the local keyboard only (a caller's line carries characters)";
    }
    if (refused) {
      error = name + ":" + std::to_string(step.LineNumber) + ": " + refused;
      return false;
    }
  }
  return true;
}
