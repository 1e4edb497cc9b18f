// Options and scripts built at random from pieces of good and bad input:
// every one is either taken or refused with one line, never a crash (these
// run under the sanitizers too). The generator is seeded: runs repeat.
#include <gtest/gtest.h>

#include <random>

#include "platform/host/machine_options.h"
#include "platform/script/script.h"

namespace {

const char* const OptionPieces[] = {
    "--",
    "--com1=",
    "--com4=",
    "stdio",
    "listen:",
    "0",
    "script:",
    "--console=",
    "tty",
    "none",
    "--screen=",
    "--keys=",
    "--drive=",
    "C:",
    "/tmp",
    "--clock=",
    "virtual",
    "@",
    "23:59:59",
    "--date=",
    "2024-02-29",
    "--seed=",
    "4294967295",
    "--heap=",
    "655360",
    "--dos-version=",
    "--adapter=",
    "mono",
    "--help",
    "--version",
    "=",
    ",",
    "/L",
    "-",
    "\xff",
    "--script-timeout=",
    "1.5",
    ".",
    "99999999999999999999",
};

const char* const ScriptPieces[] = {
    "expect ", "send ", "key ", "wait ", "hangup", "screen ", "f1",       "shift-f10",
    "f11",     "\\x",   "\\x4", "\\xff", "\\",     "\\r",     "1.5",      ".",
    "86400",   "86401", " ",    "\t",    "\r",     "#",       "\xc3\xa9", "\x00",
};

template <size_t N>
std::string Pick(std::mt19937& random, const char* const (&pieces)[N], int count) {
  std::string out;
  for (int i = 0; i < count; ++i) {
    if (random() % 8 == 0) {
      out += static_cast<char>(random() % 256);
    } else {
      out += pieces[random() % N];
    }
  }
  return out;
}

TEST(Robustness, RandomMachineOptions) {
  std::mt19937 random(20261222);
  for (int round = 0; round < 20000; ++round) {
    std::vector<std::string> args;
    int count = static_cast<int>(random() % 6);
    for (int i = 0; i < count; ++i) args.push_back(Pick(random, OptionPieces, 1 + random() % 4));
    MachineOptions o;
    std::string error;
    if (ParseMachineOptions(args, o, error)) {
      ASSERT_LE(o.DoorParameters.size(), args.size());
      ASSERT_TRUE(std::equal(o.DoorParameters.rbegin(), o.DoorParameters.rend(), args.rbegin()));
    } else {
      ASSERT_EQ(error.rfind("quorixtg: ", 0), 0u) << error;
      for (char c : error) ASSERT_FALSE(static_cast<unsigned char>(c) < 0x20) << error;
    }
  }
}

TEST(Robustness, RandomScripts) {
  std::mt19937 random(1990);
  for (int round = 0; round < 20000; ++round) {
    std::string text;
    int lines = 1 + static_cast<int>(random() % 5);
    for (int i = 0; i < lines; ++i) text += Pick(random, ScriptPieces, 1 + random() % 5) + "\n";
    std::vector<ScriptStep> steps;
    std::string error;
    if (ParseScriptText(text, "r.txt", steps, error)) {
      ASSERT_LE(steps.size(), static_cast<size_t>(lines) + 1);
      for (const ScriptStep& step : steps) ASSERT_GE(step.LineNumber, 1);
    } else {
      ASSERT_EQ(error.rfind("r.txt:", 0), 0u) << error;
      for (char c : error) ASSERT_FALSE(static_cast<unsigned char>(c) < 0x20) << error;
    }
  }
}

}  // namespace
