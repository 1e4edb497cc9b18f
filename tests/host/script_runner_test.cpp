// The script runner on the clock: when keys are typed, what an expect may
// match, and the bound on a step's wait.
#include <gtest/gtest.h>

#include "platform/console/keyboard.h"
#include "platform/console/screen.h"
#include "platform/host/core/host_pump.h"
#include "platform/pc/clock.h"
#include "platform/pc/machine_reset.h"
#include "platform/script/keyboard_script.h"
#include "platform/script/script_runner.h"

namespace {

std::vector<ScriptStep> Parse(const std::string& text) {
  std::vector<ScriptStep> steps;
  std::string error;
  EXPECT_TRUE(ParseScriptText(text, "t.txt", steps, error)) << error;
  return steps;
}

struct Typed {
  int64_t AtMs;
  TypedKey Key;
};

// Runs the script from clock time 0 to untilMs, looking every stepMs, and
// shows it `output` at clock time outputAtMs.
std::vector<Typed> RunScript(ScriptRunner& runner, int64_t untilMs, int64_t stepMs = 1,
                             const std::string& output = "", int64_t outputAtMs = 0) {
  std::vector<Typed> typed;
  bool shown = false;
  for (int64_t now = 0; now <= untilMs; now += stepMs) {
    if (!shown && now >= outputAtMs && !output.empty()) {
      runner.See(reinterpret_cast<const uint8_t*>(output.data()), output.size());
      shown = true;
    }
    std::vector<TypedKey> keys;
    runner.Step(now, keys);
    for (const TypedKey& k : keys) typed.push_back({now, k});
    if (runner.Failed()) break;
  }
  return typed;
}

TEST(ScriptRunner, KeysComeFiftyMillisecondsApart) {
  ScriptRunner runner(Parse("send ab\nwait 1\nkey shift-f9\nsend c\n"), "t.txt");
  std::vector<Typed> typed = RunScript(runner, 2000);
  ASSERT_EQ(typed.size(), 4u);
  EXPECT_EQ(typed[0].AtMs, 50);
  EXPECT_EQ(typed[0].Key.Char, 'a');
  EXPECT_EQ(typed[1].AtMs, 100);
  EXPECT_EQ(typed[2].AtMs, 1150);  // the wait starts when the last key went
  EXPECT_EQ(typed[2].Key.Char, 0);
  EXPECT_EQ(typed[2].Key.ScanCode, ScanShiftF9);
  EXPECT_EQ(typed[3].AtMs, 1200);
  EXPECT_TRUE(runner.Finished());
}

TEST(ScriptRunner, LateLooksKeepTheSchedule) {
  // Looking only every 70 ms types what is due and keeps the 50 ms grid, so
  // the total time of a script does not depend on how often it is pumped.
  ScriptRunner late(Parse("send abcd\nwait 0.1\nsend e\n"), "t.txt");
  std::vector<Typed> typed = RunScript(late, 1000, 70);
  ASSERT_EQ(typed.size(), 5u);
  EXPECT_EQ(late.NextDeadline(), -1);
  ScriptRunner exact(Parse("send abcd\nwait 0.1\nsend e\n"), "t.txt");
  std::vector<Typed> reference = RunScript(exact, 1000, 1);
  ASSERT_EQ(reference.size(), 5u);
  EXPECT_EQ(reference[4].AtMs, 350);
  EXPECT_GE(typed[4].AtMs, 350);
  EXPECT_LT(typed[4].AtMs, 350 + 70);
}

TEST(ScriptRunner, DeadlinesNameTheNextThingDue) {
  ScriptRunner runner(Parse("send ab\nwait 2\nexpect x\n"), "t.txt");
  std::vector<TypedKey> keys;
  runner.Step(1000, keys);
  EXPECT_EQ(runner.NextDeadline(), 1050);
  runner.Step(1050, keys);
  EXPECT_EQ(runner.NextDeadline(), 1100);
  runner.Step(1100, keys);
  EXPECT_EQ(runner.NextDeadline(), 3100);
  runner.Step(3100, keys);
  EXPECT_EQ(runner.NextDeadline(), 3100 + 120000);  // the expect's bound
}

struct ExpectCase {
  const char* Name;
  const char* Script;
  const char* Output;  // shown once, before anything runs
  size_t KeysTyped;
};

const ExpectCase ExpectCases[] = {
    {"one match", "expect Name:\nsend x\n", "Your Name: ", 1},
    {"text split over writes is still one text", "expect ab\nsend x\n", "ab", 1},
    {"a match is used once", "expect AB\nsend x\nexpect AB\nsend y\n", "AB", 1},
    {"two in a row both match", "expect AB\nsend x\nexpect AB\nsend y\n", "ABAB", 2},
    {"overlap is not counted twice", "expect ABA\nsend x\nexpect ABA\nsend y\n", "ABABA", 1},
    {"what came after the first match counts", "expect A\nexpect B\nsend x\n", "AB", 1},
    {"what came before the match does not", "expect B\nexpect A\nsend x\n", "AB", 0},
    {"whole text needed", "expect Hello\nsend x\n", "Hell", 0},
    {"bytes as written, escapes included", "expect \x1b[1;33mQ\nsend x\n", "\x1b[1;33mQ", 1},
};

TEST(ScriptRunner, ExpectMatchesWhatCameSinceTheLastMatch) {
  for (const ExpectCase& c : ExpectCases) {
    SCOPED_TRACE(c.Name);
    ScriptRunner runner(Parse(c.Script), "t.txt");
    std::vector<Typed> typed = RunScript(runner, 1000, 1, c.Output, 0);
    EXPECT_EQ(typed.size(), c.KeysTyped);
    EXPECT_FALSE(runner.Failed());
  }
}

TEST(ScriptRunner, OutputSeenWhileTypingCountsForTheNextExpect) {
  ScriptRunner runner(Parse("send abc\nexpect OK\nsend d\n"), "t.txt");
  std::vector<Typed> typed = RunScript(runner, 1000, 1, "OK", 60);  // arrives between two keys
  ASSERT_EQ(typed.size(), 4u);
  EXPECT_EQ(typed[3].AtMs, 200);
}

TEST(ScriptRunner, AnExpectThatWaitsTooLongFailsWithItsLine) {
  SetScriptStepBound(2);
  ScriptRunner runner(Parse("send a\n\nexpect never\nsend b\n"), "k.txt");
  std::vector<Typed> typed = RunScript(runner, 10000, 10);
  SetScriptStepBound(120);
  EXPECT_EQ(typed.size(), 1u);
  ASSERT_TRUE(runner.Failed());
  EXPECT_EQ(runner.FailureMessage(),
            "quorixtg: k.txt:3: expect \"never\" not seen in 2 clock seconds");
  EXPECT_TRUE(runner.Finished());
}

TEST(ScriptRunner, WaitIsNotBoundedAndHangupEndsTheScript) {
  SetScriptStepBound(1);
  ScriptRunner runner(Parse("wait 5\nsend a\nhangup\nsend b\n"), "t.txt");
  std::vector<Typed> typed = RunScript(runner, 10000, 10);
  SetScriptStepBound(120);
  EXPECT_FALSE(runner.Failed());
  ASSERT_EQ(typed.size(), 1u);
  EXPECT_EQ(typed[0].AtMs, 5050);
  EXPECT_TRUE(runner.HungUp());
  EXPECT_TRUE(runner.Finished());
}

// The keyboard script through the real pump, screen and BIOS queue, on the
// virtual clock: the pump's idle steps jump straight to each key's time.
TEST(KeyboardScript, TypesIntoTheBiosQueueAfterTheScreenShowsTheText) {
  ResetMachineForTests();
  ResetScreen();
  ResetKeyboard();
  UseVirtualClock(10 * 3600, 2026, 12, 22);
  StartKeyboardScript(Parse("expect Play? \nsend y\nkey shift-f1\n"), "k.txt");
  for (int i = 0; i < 20; ++i) HostPump(5);
  EXPECT_FALSE(KeyPressed());
  int64_t shownAt = ClockMillis();
  ConsoleWrite(std::string("Play? (Y/N) "));
  std::vector<std::pair<int64_t, uint8_t>> keys;
  for (int i = 0; i < 100 && keys.size() < 3; ++i) {
    HostPump(5);
    while (keys.size() < 100 && KeyPressed()) keys.push_back({ClockMillis(), ReadKey()});
  }
  StopKeyboardScript();
  ASSERT_EQ(keys.size(), 3u);
  EXPECT_EQ(keys[0].second, 'y');
  EXPECT_EQ(keys[0].first, shownAt + 50);
  EXPECT_EQ(keys[1].second, 0);
  EXPECT_EQ(keys[2].second, ScanShiftF1);
  EXPECT_EQ(keys[2].first, shownAt + 100);
  ResetClock();
}

TEST(KeyboardScript, UnicodeInTheScriptIsTheScreensCodePage) {
  ResetMachineForTests();
  ResetScreen();
  ResetKeyboard();
  UseVirtualClock(0, 2026, 1, 1);
  StartKeyboardScript(Parse("expect Caf\xc3\xa9\nsend \xc3\xa9\n"), "k.txt");
  ConsoleWrite(std::string("Caf\x82"));
  for (int i = 0; i < 40 && !KeyPressed(); ++i) HostPump(5);
  StopKeyboardScript();
  ASSERT_TRUE(KeyPressed());
  EXPECT_EQ(ReadKey(), 0x82);
  ResetClock();
}

TEST(KeyboardScriptDeathTest, AStepOverTheBoundEndsTheRunWithTheMachineCode) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        ResetMachineForTests();
        UseVirtualClock(0, 2026, 1, 1);
        SetScriptStepBound(3);
        StartKeyboardScript(Parse("wait 1\nexpect nothing like it\n"), "k.txt");
        for (int i = 0; i < 100000; ++i) HostPump(5);
      },
      testing::ExitedWithCode(125), "k.txt:2: expect \"nothing like it\" not seen in 3");
}

}  // namespace
