// A whole remote game over TCP: Debian's telnet client in one tmux pane as
// the caller, the door in another as the sysop's screen; and the same
// caller through a stand-in BBS that hands the door its drop file alone.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/e2e_remote/remote_caller.h"

namespace {

// Types a key at a prompt until the pane shows what follows it: a key that
// arrives before the door drops what was typed ahead is lost, as a
// person's would be. Answers are typed once: a lost one is a time-out.
bool TypeUntil(const Tmux& term, const std::string& key, const std::string& next) {
  for (int i = 0; i < 30; ++i) {
    term.SendKeys({key});
    if (term.WaitFor(next, 1)) return true;
  }
  return false;
}

struct RemoteTcpGame : ::testing::TestWithParam<Attach> {};

TEST_P(RemoteTcpGame, TelnetCallerPlaysAWholeGameAndEntersTheTopTen) {
  NodeDir node;
  node.Write("MVDOORS.DAT", RemoteDoorFile());
  int port = FreeTcpPort();
  ASSERT_GT(port, 0);
  Tmux sysop(
      ShellCommand(RemoteDoorArgv(GetParam(), port, "", {"--seed=7", "--screen=screen.txt"})),
      node.Path);
  ASSERT_TRUE(WaitListening(port, [&] { return !sysop.Alive(); }))
      << NotListening(port, sysop.WaitExit(1), node);
  Tmux caller("telnet 127.0.0.1 " + std::to_string(port) + "; sleep 30", node.Path);

  ASSERT_TRUE(caller.WaitFor("[y/n]")) << "the caller never saw the colour question\n--- caller:\n"
                                       << caller.Capture() << "\n--- sysop:\n"
                                       << sysop.Capture() << "\nexit: " << sysop.WaitExit(1);
  // The sysop sees the same dialogue, with the caller's name on the status line.
  EXPECT_TRUE(sysop.WaitFor("[y/n]", 5)) << sysop.Capture();
  EXPECT_NE(sysop.Capture().find("JOE CALLER"), std::string::npos) << sysop.Capture();
  ASSERT_TRUE(sysop.Alive()) << "the door ended before its caller came: exit " << sysop.WaitExit(1);
  ASSERT_TRUE(TypeUntil(caller, "y", "RIGHT: ")) << caller.Capture();
  for (int i = 0; i < 20; ++i) {
    ASSERT_TRUE(WaitForQuestion(caller, i)) << "question " << i << "\n" << caller.Capture();
    caller.SendKeys({"2"});
  }
  ASSERT_TRUE(WaitForQuestion(caller, 20)) << caller.Capture();
  // Colour reaches the caller as attributes that tmux renders, never as text.
  std::string coloured = CaptureWithColours(caller);
  EXPECT_NE(coloured.find("\x1b[36mQUESTION:"), std::string::npos) << coloured;
  EXPECT_NE(coloured.find("\x1b[31mWRONG: "), std::string::npos) << coloured;
  std::string plain = caller.Capture();
  EXPECT_EQ(plain.find("[0;"), std::string::npos) << plain;
  EXPECT_EQ(plain.find("\x1b"), std::string::npos) << plain;

  ASSERT_TRUE(TypeUntil(caller, "q", "ENTER key")) << "seed 7 answering 2 scores above 0 %\n"
                                                   << caller.Capture();
  EXPECT_TRUE(TypeUntil(caller, "Enter", "Returning to MORVANE.  Please stand by..."))
      << caller.Capture();
  EXPECT_NE(caller.Capture().find("Thank you for playing Quorix Trivia!"), std::string::npos)
      << caller.Capture();
  EXPECT_EQ(sysop.WaitExit(), 0) << node.Read(".stderr");

  std::string top = node.Read("QUORIXTG.TOP");
  EXPECT_NE(top.find("JOE CALLER"), std::string::npos) << top;
  std::string local = node.Read("screen.txt");
  EXPECT_NE(local.find("Thank you for playing Quorix Trivia!"), std::string::npos) << local;
  EXPECT_NE(local.find("Returning to MORVANE.  Please stand by..."), std::string::npos) << local;
}

INSTANTIATE_TEST_SUITE_P(Lines, RemoteTcpGame, ::testing::Values(Attach::Listen, Attach::Socket),
                         [](const auto& info) { return std::string(AttachName(info.param)); });

// A BBS of today: it writes a lower-case door32.sys in its node folder
// (which holds no question file), keeps the caller's socket and runs the
// door with --dropfile alone for the caller's data; the caller plays a
// whole game, enters the shared list, and is back at the BBS's menu after.
TEST(StandInBbs, ATelnetCallerPlaysThroughTheDropFileAndComesBack) {
  NodeDir node, data, shared;
  unlink(node.File("QUORIXTG.DAT").c_str());
  unlink(shared.File("QUORIXTG.DAT").c_str());
  int port = FreeTcpPort();
  ASSERT_GT(port, 0);
  const std::vector<std::string> bbs = {QX_STANDIN_BBS,
                                        std::to_string(port),
                                        node.Path,
                                        QX_BINARY,
                                        "--dropfile=door32.sys",
                                        "--data=" + data.Path,
                                        "--log=" + shared.File("quorixtg.log"),
                                        "--drive=Q:" + shared.Path,
                                        "--seed=7",
                                        "/P",
                                        "Q:/TOPTEN"};
  pid_t pid = StartProgram(node, bbs);
  ASSERT_TRUE(WaitListening(port, [&] { return !ProcessRunning(pid); }))
      << "the stand-in BBS never listened: " << node.Read(".stderr");
  Tmux caller("telnet 127.0.0.1 " + std::to_string(port) + "; sleep 30", node.Path);
  ASSERT_TRUE(caller.WaitFor("Command:")) << caller.Capture();
  caller.SendKeys({"D", "Enter"});
  ASSERT_TRUE(caller.WaitFor("[y/n]")) << caller.Capture() << node.Read(".stderr");
  ASSERT_TRUE(TypeUntil(caller, "y", "RIGHT: ")) << caller.Capture();
  for (int i = 0; i < 20; ++i) {
    ASSERT_TRUE(WaitForQuestion(caller, i)) << "question " << i << "\n" << caller.Capture();
    caller.SendKeys({"2"});
  }
  ASSERT_TRUE(WaitForQuestion(caller, 20)) << caller.Capture();
  ASSERT_TRUE(TypeUntil(caller, "q", "ENTER key")) << caller.Capture();
  EXPECT_TRUE(TypeUntil(caller, "Enter", "Back at the STAND-IN BBS main menu")) << caller.Capture();
  caller.SendKeys({"G"});
  EXPECT_TRUE(caller.WaitFor("Goodbye from the STAND-IN BBS")) << caller.Capture();
  EXPECT_EQ(WaitDoor(pid), 0) << node.Read(".stderr");

  EXPECT_NE(shared.Read("TOPTEN.BBS").find("COUNTESS"), std::string::npos)
      << shared.Read("TOPTEN.BBS");
  const std::string log = shared.Read("quorixtg.log");
  EXPECT_NE(log.find("start \"Countess\" COM1 socket:"), std::string::npos) << log;
  EXPECT_NE(log.find("end exit 0: quit"), std::string::npos) << log;
  EXPECT_FALSE(node.Exists("door32.sys")) << "the BBS deletes its drop file after the door";
  EXPECT_FALSE(node.Exists("MVDOORS.DAT"));
  EXPECT_FALSE(node.Exists("QUORIXTG.DAT"));
}

}  // namespace
