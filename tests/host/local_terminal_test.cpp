// The local terminal in a real terminal: the terminal child (terminal_child/) runs
// inside tmux, draws a known screen and reads keys, and the test reads back
// what tmux shows and what the child read.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include <unistd.h>

#include "platform/localterm/local_terminal.h"
#include "tests/support/files.h"

namespace {

struct Tmux {
  std::string Socket;
  std::string Dir;

  int Run(const std::string& args) {
    std::string command = "tmux -L " + Socket + " -f /dev/null " + args;
    return system(command.c_str());
  }
  std::string Capture(const std::string& flags) {
    std::string path = Dir + "/capture";
    Run("capture-pane " + flags + " -p -t qx > " + path);
    return Slurp(path);
  }
  bool WaitFor(const std::string& text, const std::string& flags = "") {
    for (int i = 0; i < 200; ++i) {
      if (Capture(flags).find(text) != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }
  bool WaitForFile(const std::string& path) {
    for (int i = 0; i < 200; ++i) {
      if (Slurp(path).find("modes") != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }
};

class TmuxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (system("tmux -V > /dev/null 2>&1") != 0) GTEST_SKIP() << "no tmux";
    char dir[] = "/tmp/qx_terminal_XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    tmux.Dir = dir;
    static int sessions = 0;
    tmux.Socket = "qxterm" + std::to_string(getpid()) + "-" + std::to_string(++sessions);
  }
  void TearDown() override {
    if (tmux.Dir.empty()) return;
    tmux.Run("kill-server > /dev/null 2>&1");
    std::string clean = "rm -rf " + tmux.Dir;
    system(clean.c_str());
  }

  // Starts the child in an 80 x 25 pane under the TERM given; the pane's
  // shell records the terminal modes before and after and stays open.
  void StartChild(int columns, int rows, const std::string& term,
                  const std::string& lang = "C.UTF-8", const std::string& alsoRun = "") {
    std::string script = tmux.Dir + "/run.sh";
    std::ofstream(script) << "export LANG=" << lang << " LC_ALL=" << lang << " TERM=" << term
                          << "\n"
                          << "stty -a > " << tmux.Dir << "/before\n"
                          << QX_TERMINAL_CHILD << " " << tmux.Dir << "/keys 2> " << tmux.Dir
                          << "/child.log\n"
                          << "stty -a > " << tmux.Dir << "/after\n"
                          << "echo SHELL-BACK\nexec sleep 60\n";
    ASSERT_EQ(tmux.Run("new-session -d -s qx -x " + std::to_string(columns) + " -y " +
                       std::to_string(rows) + " 'sh " + script + "'" + alsoRun),
              0);
  }

  Tmux tmux;
};

class LocalTerminalTest : public TmuxTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(LocalTerminalTest, ShowsTheScreenAndDeliversKeys) {
  StartChild(80, 25, GetParam());
  ASSERT_TRUE(tmux.WaitFor("READY")) << tmux.Capture("");
  std::string text = tmux.Capture("");
  EXPECT_NE(
      text.find(
          "\u2554\u2550\u2550\u2557\n\u2551 QUORIX \u2551\nBLINK\n\u263a\u2665\u2591\u2588\u00e9"),
      std::string::npos)
      << text;
  EXPECT_NE(text.find("User: Local Usage"), std::string::npos) << text;

  // Colours as tmux holds them: yellow on blue, bright white, blinking red,
  // whether the terminal has 16 colours or only 8 and bold.
  std::string colours = tmux.Capture("-e");
  bool sixteen = std::string(GetParam()) != "screen";
  const char* expected[] = {
      sixteen ? "\x1b[93m\x1b[44m\u2554\u2550\u2550\u2557" : "\x1b[1m\x1b[33m\x1b[44m\u2554",
      sixteen ? "\x1b[97m\u2551 QUORIX" : "\x1b[1m\u2551 QUORIX",
      "\x1b[5m\x1b[31mBLINK",
      "\x1b[32m\u263a\u2665",
      sixteen ? "\x1b[97m\x1b[44mUser:" : "\x1b[1m\x1b[44mUser:",
  };
  for (const char* piece : expected) EXPECT_NE(colours.find(piece), std::string::npos) << colours;

  tmux.Run("send-keys -t qx S-F1");
  tmux.Run("send-keys -t qx S-F9");
  tmux.Run("send-keys -t qx F1 F10 Escape");
  std::this_thread::sleep_for(std::chrono::milliseconds(200));  // the lone ESC times out
  tmux.Run("send-keys -t qx C-c a Enter BSpace");
  tmux.Run("send-keys -t qx -l \u00e9");
  tmux.Run("send-keys -t qx q");
  ASSERT_TRUE(tmux.WaitForFile(tmux.Dir + "/keys")) << Slurp(tmux.Dir + "/child.log");
  EXPECT_EQ(Slurp(tmux.Dir + "/keys"),
            "(00,54)(00,5c)(00,3b)(00,44)(1b,00)(03,00)(61,00)(0d,00)(08,00)(82,00)(71,00)"
            "\nmodes restored\n");

  ASSERT_TRUE(tmux.WaitFor("SHELL-BACK"));
  EXPECT_EQ(Slurp(tmux.Dir + "/before"), Slurp(tmux.Dir + "/after"));
  EXPECT_EQ(tmux.Capture("").find("READY"), std::string::npos);  // the door's screen is gone
}

// What goes to the terminal after the first frame: one changed cell costs a
// few bytes, and an unchanged screen costs none.
TEST_P(LocalTerminalTest, RepaintsOnlyWhatChanged) {
  StartChild(80, 25, GetParam());
  ASSERT_TRUE(tmux.WaitFor("READY")) << tmux.Capture("");
  std::string sent = tmux.Dir + "/sent";
  tmux.Run("pipe-pane -O -t qx 'cat > " + sent + "'");
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(Slurp(sent), "");  // the screen has not moved: nothing drawn
  tmux.Run("send-keys -t qx x");
  ASSERT_TRUE(tmux.WaitFor("\nX\n"));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  std::string one = Slurp(sent);
  EXPECT_NE(one.find('X'), std::string::npos);
  EXPECT_LT(one.size(), 40u) << one;
  EXPECT_EQ(one.find("READY"), std::string::npos);
  tmux.Run("send-keys -t qx b");
  for (int i = 0; i < 100 && Slurp(sent).find('\a') == std::string::npos; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_NE(Slurp(sent).find('\a'), std::string::npos);  // BEL rings the terminal's bell
  tmux.Run("pipe-pane -t qx");
  tmux.Run("send-keys -t qx q");
  ASSERT_TRUE(tmux.WaitForFile(tmux.Dir + "/keys"));
}

TEST_P(LocalTerminalTest, SmallTerminalGetsAMessageUntilResized) {
  StartChild(60, 20, GetParam());
  ASSERT_TRUE(tmux.WaitFor("at least 80 x 25")) << tmux.Capture("");
  EXPECT_EQ(tmux.Capture("").find("READY"), std::string::npos);
  tmux.Run("resize-window -t qx -x 80 -y 25");
  ASSERT_TRUE(tmux.WaitFor("READY")) << tmux.Capture("");
  EXPECT_EQ(tmux.Capture("").find("at least"), std::string::npos);
  tmux.Run("send-keys -t qx q");
  ASSERT_TRUE(tmux.WaitForFile(tmux.Dir + "/keys"));
  EXPECT_EQ(Slurp(tmux.Dir + "/keys"), "(71,00)\nmodes restored\n");
}

// A terminal larger than the screen has it in its top left corner, and the
// rest blank; one too small in either direction is told its own size.
TEST_P(LocalTerminalTest, LargerTerminalsHaveTheScreenInTheirCorner) {
  auto screenInCorner = [&](int rows) {
    std::istringstream text(tmux.Capture(""));
    std::string line;
    for (int row = 0; std::getline(text, line); ++row) {
      if (row == 0 && line.rfind("\u2554\u2550\u2550\u2557", 0) != 0) return false;
      if (row == 24 && line.rfind("User: Local Usage", 0) != 0) return false;
      if (row == 5 && line != "READY") return false;
      if (row >= 25 && !line.empty()) return false;
      if (row == rows - 1) return true;
    }
    return false;
  };
  StartChild(132, 40, GetParam());
  ASSERT_TRUE(tmux.WaitFor("READY")) << tmux.Capture("");
  EXPECT_TRUE(screenInCorner(40)) << tmux.Capture("");
  tmux.Run("resize-window -t qx -x 120 -y 20");
  ASSERT_TRUE(tmux.WaitFor("This one is 120 x 20.")) << tmux.Capture("");
  tmux.Run("resize-window -t qx -x 100 -y 30");
  ASSERT_TRUE(tmux.WaitFor("READY")) << tmux.Capture("");
  EXPECT_TRUE(screenInCorner(30)) << tmux.Capture("");
  tmux.Run("send-keys -t qx q");
  ASSERT_TRUE(tmux.WaitForFile(tmux.Dir + "/keys"));
  EXPECT_EQ(Slurp(tmux.Dir + "/keys"), "(71,00)\nmodes restored\n");
}

// A terminal whose locale is not UTF-8 (LANG=C here, a Latin-1 xterm alike)
// gets no UTF-8 at all: lines and blocks in its own line drawing, which
// tmux keeps as such (SO ... SI in its capture), the rest as ASCII.
TEST_F(TmuxTest, ATerminalThatIsNotUtf8GetsLineDrawingAndAscii) {
  std::string sent = tmux.Dir + "/sent";
  // Piped in the same tmux command as the start, so no byte goes before it.
  StartChild(80, 25, "screen", "C", " \\; pipe-pane -o -t qx 'cat > " + sent + "'");
  ASSERT_TRUE(tmux.WaitFor("READY")) << tmux.Capture("");
  EXPECT_NE(tmux.Capture("").find("lqqk\nx QUORIX x\nBLINK\no*a0e\n"), std::string::npos)
      << tmux.Capture("");
  std::string marked = tmux.Capture("-e");
  for (const char* piece : {"\x0elqqk", "\x0ex\x0f QUORIX \x0ex",
                            "o*\x0e"
                            "a0\x0f"
                            "e"})
    EXPECT_NE(marked.find(piece), std::string::npos) << piece << "\n" << marked;
  tmux.Run("send-keys -t qx q");
  ASSERT_TRUE(tmux.WaitForFile(tmux.Dir + "/keys"));
  std::string bytes = Slurp(sent);
  EXPECT_NE(bytes.find("QUORIX"), std::string::npos);
  for (unsigned char c : bytes) ASSERT_LT(c, 0x80) << "a byte of UTF-8 reached the terminal";
}

TEST_F(TmuxTest, TerminalsThatCannotShowTheScreenAreRefused) {
  struct Case {
    const char* term;
    const char* error;
  } cases[] = {
      {"dumb", "refused: the terminal type \"dumb\" cannot place the cursor\nmodes kept\n"},
      {"qx-no-such-term",
       "refused: cannot use the terminal type \"qx-no-such-term\"\nmodes kept\n"},
  };
  for (const Case& c : cases) {
    remove((tmux.Dir + "/keys").c_str());
    StartChild(80, 25, c.term);
    ASSERT_TRUE(tmux.WaitForFile(tmux.Dir + "/keys")) << c.term;
    EXPECT_EQ(Slurp(tmux.Dir + "/keys"), c.error);
    tmux.Run("kill-server > /dev/null 2>&1");
    // The next case on a server of its own: the one just killed may still
    // be on its way out under the old name, and would take a new session
    // with it.
    tmux.Socket += "-next";
  }
}

INSTANTIATE_TEST_SUITE_P(Terminals, LocalTerminalTest, ::testing::Values("tmux-256color", "screen"),
                         [](const auto& info) {
                           return std::string(info.param) == "screen" ? "EightColours"
                                                                      : "SixteenColours";
                         });

TEST(LocalTerminal, RefusesWithoutATerminal) {
  // Standard input from /dev/null: no terminal.
  int saved = dup(STDIN_FILENO);
  FILE* null = fopen("/dev/null", "r");
  ASSERT_NE(null, nullptr);
  dup2(fileno(null), STDIN_FILENO);
  std::string error;
  bool started = StartLocalTerminal(error);
  dup2(saved, STDIN_FILENO);
  close(saved);
  fclose(null);
  EXPECT_FALSE(started);
  EXPECT_NE(error.find("terminal"), std::string::npos);
  EXPECT_FALSE(LocalTerminalActive());
  StopLocalTerminal();  // without a start: harmless
}

}  // namespace
