#pragma once
// Running a script's steps on the machine clock, for either side: what the
// side sees goes in through See(), the keys it types come out of Step().
// The same runner drives the local keyboard and a scripted caller.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/script/script.h"

// Keys come 50 ms of clock time apart, the first 50 ms after its step is
// reached, as a person types after reading.
constexpr int64_t ScriptKeyGapMs = 50;

// The bound on one step's wait (clock seconds; default 120).
void SetScriptStepBound(double seconds);

struct TypedKey {
  uint8_t Char = 0;
  uint8_t ScanCode = 0;  // non-zero with Char 0: an extended key
};

struct ScriptRunner {
  ScriptRunner(std::vector<ScriptStep> steps, std::string name);

  // Output this side has seen (the screen's bytes, or what the door sent).
  void See(const uint8_t* data, size_t length);
  // Run what is due at clock time now; keys typed are appended to keys.
  // True when anything happened.
  bool Step(int64_t now, std::vector<TypedKey>& keys);
  // The clock time of the next thing due without new output; -1 for none.
  int64_t NextDeadline() const;
  // The clock time until which Step would do nothing, with no new output:
  // INT64_MIN when it may act at its next call (not started, output seen
  // since, a failure still to be reported), INT64_MAX once finished.
  int64_t QuietUntilMs() const;

  bool Finished() const { return Index >= Steps.size(); }
  bool HungUp() const { return HangUpDone; }
  bool Failed() const { return !Failure.empty(); }
  // The message for standard error when a step failed.
  const std::string& FailureMessage() const { return Failure; }
  // The side is gone (its connection closed): nothing more runs.
  void Stop() { Index = Steps.size(); }

 private:
  bool Fail(const std::string& what);
  // When the current step next acts without new output: its next key is
  // typed (send, key), its wait ends (wait), it gives up (expect); -1 for
  // a step that acts at once. Step and NextDeadline both go by it, so the
  // idle pump never sleeps past a step.
  int64_t DueMs() const;

  std::vector<ScriptStep> Steps;
  std::string Name;
  size_t Index = 0;
  bool Reached = false;
  int64_t ReachedMs = 0;
  size_t KeysTyped = 0;  // of the current send
  std::string SeenText;  // since the last expect matched
  size_t ScanFrom = 0;   // no match of the current expect starts before this
  bool SeenSinceStep = false;
  bool HangUpDone = false;
  std::string Failure;
};
