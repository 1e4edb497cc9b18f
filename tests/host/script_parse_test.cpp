// Reading scripts: every step, escapes, and a "FILE:LINE:" for every fault.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include <unistd.h>

#include "platform/console/keyboard.h"
#include "platform/script/keyboard_script.h"
#include "platform/script/script.h"

namespace {

TEST(ScriptParse, EveryStepAndEscape) {
  std::vector<ScriptStep> steps;
  std::string error;
  const char* text =
      "# a note\r\n"
      "\n"
      "expect Enter your name:  \n"
      "send Bob\\r\\n\\t\\\\\\x41\\x0d\\xfF\n"
      "send  lead\n"
      "key Shift-F1\n"
      "key shift-f9\n"
      "key f10\n"
      "key F1\n"
      "wait 2.5\n"
      "wait 0\n"
      "hangup\n"
      "screen out/s.txt";
  ASSERT_TRUE(ParseScriptText(text, "t.txt", steps, error)) << error;
  ASSERT_EQ(steps.size(), 11u);
  EXPECT_EQ(steps[0].Op, ScriptOp::Expect);
  EXPECT_EQ(steps[0].Text, "Enter your name:  ");  // trailing blanks are part of the text
  EXPECT_EQ(steps[0].LineNumber, 3);
  EXPECT_EQ(steps[1].Text, std::string("Bob\r\n\t\\A\r\xff"));
  EXPECT_EQ(steps[2].Text, " lead");
  EXPECT_EQ(steps[3].ScanCode, ScanShiftF1);
  EXPECT_EQ(steps[4].ScanCode, ScanShiftF9);
  EXPECT_EQ(steps[5].ScanCode, ScanF1 + 9);
  EXPECT_EQ(steps[6].ScanCode, ScanF1);
  EXPECT_DOUBLE_EQ(steps[7].Seconds, 2.5);
  EXPECT_DOUBLE_EQ(steps[8].Seconds, 0);
  EXPECT_EQ(steps[9].Op, ScriptOp::HangUp);
  EXPECT_EQ(steps[10].Op, ScriptOp::SaveScreen);
  EXPECT_EQ(steps[10].Text, "out/s.txt");
  EXPECT_EQ(steps[10].LineNumber, 13);
}

struct BadScript {
  const char* Text;
  const char* Error;
};

const BadScript BadScripts[] = {
    {"expect\n", "s.txt:1: expect needs a text"},
    {"expect \n", "s.txt:1: expect needs a text"},
    {"\nsend\n", "s.txt:2: send needs a text"},
    {"send a\\q\n", "s.txt:1: unknown escape \\q"},
    {"send a\\\n", "s.txt:1: a lone \\"},
    {"send \\x4\n", "s.txt:1: \\x needs two hex digits"},
    {"send \\xg0\n", "s.txt:1: \\x needs two hex digits"},
    {"key f11\n", "s.txt:1: unknown key \"f11\""},
    {"key f0\n", "s.txt:1: unknown key"},
    {"key f01\n", "s.txt:1: unknown key"},
    {"key shift-\n", "s.txt:1: unknown key"},
    {"key\n", "s.txt:1: unknown key"},
    {"wait\n", "s.txt:1: wait needs clock seconds"},
    {"wait -1\n", "s.txt:1: wait needs clock seconds"},
    {"wait 1s\n", "s.txt:1: wait needs clock seconds"},
    {"wait .\n", "s.txt:1: wait needs clock seconds"},
    {"wait 86401\n", "s.txt:1: wait needs clock seconds"},
    {"hangup now\n", "s.txt:1: hangup takes nothing"},
    {"screen\n", "s.txt:1: screen needs a file name"},
    {"expect ok\n\n# note\nsned x\n", "s.txt:4: unknown step \"sned\""},
    {"Expect x\n", "s.txt:1: unknown step \"Expect\""},
    {" expect x\n", "s.txt:1: unknown step \"\""},
    {"\x01\x1b\n", "s.txt:1: unknown step \"??\""},
};

TEST(ScriptParse, FaultsNameFileAndLine) {
  for (const BadScript& bad : BadScripts) {
    SCOPED_TRACE(bad.Text);
    std::vector<ScriptStep> steps(1);
    std::string error;
    EXPECT_FALSE(ParseScriptText(bad.Text, "s.txt", steps, error));
    EXPECT_EQ(error.rfind(bad.Error, 0), 0u) << error;
    EXPECT_EQ(steps.size(), 1u);  // a failed parse leaves what was there
  }
}

TEST(ScriptParse, FilesThatCannotBeRead) {
  char dir[] = "/tmp/qx_script_XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  std::vector<ScriptStep> steps;
  std::string error;
  std::string missing = std::string(dir) + "/missing.txt";
  EXPECT_FALSE(ParseScript(missing, steps, error));
  EXPECT_EQ(error, missing + ": cannot open the script");
  EXPECT_FALSE(ParseScript(dir, steps, error));
  EXPECT_EQ(error, std::string(dir) + ": cannot read the script");

  std::string good = std::string(dir) + "/good.txt";
  std::FILE* f = std::fopen(good.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::fputs("send x\nbogus\n", f);
  std::fclose(f);
  EXPECT_FALSE(ParseScript(good, steps, error));
  EXPECT_EQ(error.rfind(good + ":2: unknown step", 0), 0u) << error;
  unlink(good.c_str());
  rmdir(dir);
}

TEST(ScriptParse, EachSideRefusesWhatItCannotDo) {
  std::vector<ScriptStep> steps;
  std::string error;
  ASSERT_TRUE(ParseScriptText("send x\nhangup\n", "c.txt", steps, error));
  EXPECT_TRUE(CheckScriptSide(steps, true, "c.txt", error));
  EXPECT_FALSE(CheckScriptSide(steps, false, "c.txt", error));
  EXPECT_EQ(error.rfind("c.txt:2: hangup is for a scripted caller only", 0), 0u) << error;
  ASSERT_TRUE(ParseScriptText("wait 1\nkey f1\n", "k.txt", steps, error));
  EXPECT_TRUE(CheckScriptSide(steps, false, "k.txt", error));
  EXPECT_FALSE(CheckScriptSide(steps, true, "k.txt", error));
  EXPECT_EQ(error.rfind("k.txt:2: key is for the local keyboard only", 0), 0u) << error;
}

}  // namespace
