// The script runner: one step at a time, on the machine clock.
#include "platform/script/script_runner.h"

#include <cstdio>
#include <limits>

#include "platform/console/cp437.h"
#include "platform/console/screen.h"
#include "platform/console/screen_text.h"

namespace {

double StepBoundSeconds = 120;

// Seconds to whole milliseconds, to the nearest (by hand: the maths library
// would be one more shared library in every node's memory for this alone).
int64_t RoundedMs(double seconds) {
  double ms = seconds * 1000;
  return static_cast<int64_t>(ms < 0 ? ms - 0.5 : ms + 0.5);
}

// A side that is not waiting for anything keeps what it sees; beyond this
// the oldest part goes, keeping far more than any expect's text.
constexpr size_t SeenLimit = 8u << 20;
constexpr size_t SeenKeep = 1u << 20;

std::string Shown(const std::string& text) {
  std::string out;
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if (out.size() >= 60) return out + "...";
    if (c == '\r') {
      out += "\\r";
    } else if (c == '\n') {
      out += "\\n";
    } else if (IsControlByte(c)) {
      static const char* Hex = "0123456789abcdef";
      out += "\\x";
      out += Hex[c >> 4];
      out += Hex[c & 15];
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

int64_t BoundMs() {
  return RoundedMs(StepBoundSeconds);
}

}  // namespace

void SetScriptStepBound(double seconds) {
  if (seconds > 0) StepBoundSeconds = seconds;
}

ScriptRunner::ScriptRunner(std::vector<ScriptStep> steps, std::string name)
    : Steps(std::move(steps)), Name(std::move(name)) {}

void ScriptRunner::See(const uint8_t* data, size_t length) {
  if (Finished()) return;
  if (length > 0) SeenSinceStep = true;
  SeenText.append(reinterpret_cast<const char*>(data), length);
  if (SeenText.size() > SeenLimit) {
    size_t drop = SeenText.size() - SeenKeep;
    SeenText.erase(0, drop);
    ScanFrom = ScanFrom > drop ? ScanFrom - drop : 0;
  }
}

bool ScriptRunner::Fail(const std::string& what) {
  const ScriptStep& step = Steps[Index];
  Failure = "quorixtg: " + Name + ":" + std::to_string(step.LineNumber) + ": " + what;
  Stop();
  return true;
}

bool ScriptRunner::Step(int64_t now, std::vector<TypedKey>& keys) {
  SeenSinceStep = false;
  if (!Reached) {
    Reached = true;
    ReachedMs = now;
  }
  bool did = false;
  while (!Finished()) {
    const ScriptStep& step = Steps[Index];
    // A step that ends on its own schedule hands that time to the next, so
    // that key gaps and waits add up exactly however late the runner looks.
    int64_t endMs = -1;
    switch (step.Op) {
      case ScriptOp::Expect: {
        // Too little seen since the last look for the text to be there: no
        // search (the pump looks far more often than output comes).
        size_t at = SeenText.size() - ScanFrom < step.Text.size()
                        ? std::string::npos
                        : SeenText.find(step.Text, ScanFrom);
        if (at != std::string::npos) {
          // Matched where the text first appeared: what followed it counts
          // for the next expect.
          SeenText.erase(0, at + step.Text.size());
          ScanFrom = 0;
          endMs = now;
        } else {
          size_t keep = step.Text.size() - 1;
          ScanFrom = SeenText.size() > keep ? SeenText.size() - keep : 0;
          if (now >= DueMs()) {
            char seconds[32];
            std::snprintf(seconds, sizeof seconds, "%g", StepBoundSeconds);
            return Fail("expect \"" + Shown(step.Text) + "\" not seen in " + seconds +
                        " clock seconds");
          }
        }
        break;
      }
      case ScriptOp::Send:
        if (step.Text.empty()) endMs = ReachedMs;
        while (KeysTyped < step.Text.size() && now >= DueMs()) {
          const int64_t typedMs = DueMs();
          keys.push_back({static_cast<uint8_t>(step.Text[KeysTyped]), 0});
          ++KeysTyped;
          did = true;
          if (KeysTyped == step.Text.size()) endMs = typedMs;
        }
        break;
      case ScriptOp::Key:
        if (now >= DueMs()) {
          keys.push_back({0, static_cast<uint8_t>(step.ScanCode)});
          endMs = DueMs();
        }
        break;
      case ScriptOp::Wait:
        if (now >= DueMs()) endMs = DueMs();
        break;
      case ScriptOp::HangUp:
        HangUpDone = true;
        Stop();
        return true;
      case ScriptOp::SaveScreen:
        if (!WriteScreenFile(step.Text)) {
          return Fail("cannot write the screen file " + Shown(step.Text));
        }
        endMs = ReachedMs;
        break;
    }
    if (endMs < 0) break;
    did = true;
    ++Index;
    ReachedMs = endMs;
    KeysTyped = 0;
  }
  return did;
}

int64_t ScriptRunner::DueMs() const {
  const ScriptStep& step = Steps[Index];
  switch (step.Op) {
    case ScriptOp::Expect:
      return ReachedMs + BoundMs();
    case ScriptOp::Send:
    case ScriptOp::Key:
      return ReachedMs + ScriptKeyGapMs * static_cast<int64_t>(KeysTyped + 1);
    case ScriptOp::Wait:
      return ReachedMs + RoundedMs(step.Seconds);
    default:
      return -1;
  }
}

int64_t ScriptRunner::QuietUntilMs() const {
  if (Failed() || !Reached || SeenSinceStep) return std::numeric_limits<int64_t>::min();
  if (Finished()) return std::numeric_limits<int64_t>::max();
  // Step has run every step it could: the one it stopped at waits for new
  // output or for its time (DueMs), whichever comes first.
  const int64_t due = DueMs();
  return due < 0 ? std::numeric_limits<int64_t>::min() : due;
}

int64_t ScriptRunner::NextDeadline() const {
  if (Finished() || !Reached) return -1;
  return DueMs();
}
