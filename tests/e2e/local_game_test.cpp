// The real binary in local play: headless on the virtual clock, and in a
// real terminal under tmux.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "tests/e2e/headless.h"
#include "tests/support/node_dir.h"

namespace {

TEST(LocalGame, QuitAtOnceShowsBannerAndClosingLines) {
  NodeDir node;
  node.Write("keys.txt", "expect [y/n]\nsend n\nexpect Enter Answer\nsend q\n");
  RunResult r = RunQuorix(node, With(kHeadless, {"/L"}));
  ASSERT_EQ(r.ExitCode, 0) << r.Err;
  std::string screen = node.Read("screen.txt");
  EXPECT_NE(screen.find("Thank you for playing Quorix Trivia!"), std::string::npos) << screen;
  EXPECT_NE(screen.find("Version 1.0"), std::string::npos) << screen;
  EXPECT_EQ(screen.find("Returning to MORVANE."), std::string::npos) << screen;
  // The status line is gone at the end: row 25 is cleared by the exit step.
  EXPECT_EQ(screen.find("Security:"), std::string::npos) << screen;
}

TEST(LocalGame, TwentyAnswersEnterTheTopTenAndWriteBothFiles) {
  NodeDir node;
  std::string keys = GameScript('y', 20, '2') + "expect ENTER key\nsend \\r\n";
  node.Write("keys.txt", keys);
  RunResult r = RunQuorix(node, With(kHeadless, {"/L"}));
  ASSERT_EQ(r.ExitCode, 0) << r.Err;
  std::string top = node.Read("QUORIXTG.TOP");
  ASSERT_FALSE(top.empty()) << node.Read("screen.txt");
  EXPECT_EQ(top.rfind(">>>>>>> QUORIX TRIVIA FOR MORVANE BBS <<<<<<\r\n", 0), 0u);
  EXPECT_NE(top.find("...................LOCAL USAGE..12-22-26\r\n"), std::string::npos) << top;
  std::string colour = node.Read("QUORIXTG.CLR");
  EXPECT_EQ(colour.rfind("\x1b[3", 0), 0u);
  EXPECT_NE(colour.find("LOCAL USAGE..12-22-26\x1b[0;40m\r\n"), std::string::npos);
}

TEST(LocalGame, StartUpFailuresHaveTheirLinesAndCodes) {
  const struct {
    const char* name;
    bool questions;
    std::vector<std::string> params;
    int code;
    std::vector<const char*> shown;
    std::vector<const char*> notShown;
  } cases[] = {
      {"no question file, local",
       false,
       {"/L"},
       1,
       {"Quorix Trivia data file not found!"},
       {"Returning to MORVANE!"}},
      {"no question file, remote",
       false,
       {},
       1,
       {"Quorix Trivia data file not found!", "Returning to MORVANE!"},
       {}},
      {"no door file",
       true,
       {},
       1,
       {"MVDOORS.DAT not found!", "Halting!!!",
        "Local Usage:", "QUORIXTG /L /P C:\\MV\\DISPLAY\\DORBUL1"},
       {"Thank you"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    NodeDir node;
    if (!c.questions) std::remove(node.File("QUORIXTG.DAT").c_str());
    node.Write("keys.txt", "");
    RunResult r = RunQuorix(node, With(kHeadless, c.params));
    EXPECT_EQ(r.ExitCode, c.code) << r.Err;
    std::string screen = node.Read("screen.txt");
    for (const char* text : c.shown) EXPECT_NE(screen.find(text), std::string::npos) << screen;
    for (const char* text : c.notShown) EXPECT_EQ(screen.find(text), std::string::npos) << screen;
  }
}

TEST(LocalGame, BadMachineOptionStopsBeforeTheDoor) {
  NodeDir node;
  RunResult r = RunQuorix(node, {"--console=none", "--colour=blue", "/L"});
  EXPECT_EQ(r.ExitCode, 125);
  EXPECT_NE(r.Err.find("--colour=blue"), std::string::npos) << r.Err;
  EXPECT_EQ(r.Err.find('\n'), r.Err.size() - 1) << "one line: " << r.Err;
  EXPECT_FALSE(node.Exists("QUORIXTG.TOP"));
}

TEST(LocalGameInTerminal, PlaysAWholeGameAndEndsWithZero) {
  NodeDir node;
  Tmux term(std::string(QX_BINARY) + " --screen=screen.txt /L", node.Path);
  ASSERT_TRUE(term.WaitFor("[y/n]")) << term.Capture();
  EXPECT_NE(term.Capture().find("Local Usage"), std::string::npos) << "status line";
  term.SendKeys({"n"});
  for (int i = 0; i < 20; ++i) {
    ASSERT_TRUE(WaitForQuestion(term, i)) << i << term.Capture();
    term.SendKeys({"3"});
  }
  ASSERT_TRUE(WaitForQuestion(term, 20)) << term.Capture();
  term.SendKeys({"q"});
  // A score above 0 % enters the list and asks for ENTER; 0 % shows the list again.
  ASSERT_TRUE(term.WaitFor("ENTER key", 20) || term.WaitFor("[y/n]", 1)) << term.Capture();
  term.SendKeys({"Enter"});
  EXPECT_EQ(term.WaitExit(), 0);
  EXPECT_NE(node.Read("screen.txt").find("Thank you for playing Quorix Trivia!"),
            std::string::npos);
}

TEST(LocalGameInTerminal, ShiftF1EndsTheDoorWithOne) {
  NodeDir node;
  Tmux term(std::string(QX_BINARY) + " /L", node.Path);
  ASSERT_TRUE(term.WaitFor("[y/n]")) << term.Capture();
  term.SendKeys({"n"});
  ASSERT_TRUE(term.WaitFor("Enter Answer")) << term.Capture();
  term.SendKeys({"S-F1"});
  EXPECT_EQ(term.WaitExit(), 1);
}

}  // namespace
