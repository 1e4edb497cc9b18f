// A TCP caller and the sysop's terminal: the caller who hangs up mid-screen,
// the sysop's hang-up and return keys, and a UTF-8 caller.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <thread>

#include "tests/e2e_remote/remote_caller.h"

namespace {

const char kPrompt[] = "Enter Answer: [1,2,3,4,<Q>uit to MORVANE]? ";

struct RemoteTcpLine : ::testing::TestWithParam<Attach> {
  NodeDir Node;
  int Port = FreeTcpPort();

  // The door in a real terminal, the sysop's; the shell around it keeps the
  // terminal's settings from before and after the run and the exit code.
  std::unique_ptr<Tmux> StartSysop(const std::string& flags,
                                   const std::vector<std::string>& options) {
    std::string door = ShellCommand(RemoteDoorArgv(GetParam(), Port, flags, options));
    return std::make_unique<Tmux>(
        "stty -g > tty.before; " + door + "; echo $? > door.exit; stty -g > tty.after; sleep 30",
        Node.Path);
  }
};

TEST_P(RemoteTcpLine, CallerWhoHangsUpMidScreenEndsTheDoorAtOnce) {
  // At 9600 with the line paced, the question's screen takes about a second,
  // so the caller leaves while the door is still writing it.
  DoorFileFields fields;
  fields.Rate = fields.PortRate = "9600";
  Node.Write("MVDOORS.DAT", RemoteDoorFile(fields));
  auto sysop = StartSysop(",pace", {"--seed=7", "--screen=screen.txt"});
  ASSERT_TRUE(WaitListening(Port, [&] { return !Node.Read("door.exit").empty(); }))
      << NotListening(Port, ReadNumberFile(Node, "door.exit", 1), Node);
  TcpCaller caller(Port);
  ASSERT_TRUE(caller.Connected());
  ASSERT_TRUE(caller.ReadUntil("[y/n]")) << caller.Seen;
  ASSERT_TRUE(caller.Type("n", "RIGHT: ")) << caller.Seen;
  ASSERT_TRUE(caller.ReadUntil("QUESTION:")) << caller.Seen;
  caller.Close();
  EXPECT_EQ(ReadNumberFile(Node, "door.exit", 10), 0)
      << "the door should end with 0 at its next carrier check\n"
      << sysop->Capture();
  std::string local = Node.Read("screen.txt");
  EXPECT_NE(local.find("QUESTION:"), std::string::npos) << local;
  EXPECT_EQ(local.find(kPrompt), std::string::npos) << "the door wrote on after the hang-up\n"
                                                    << local;
  EXPECT_EQ(local.find("Thank you"), std::string::npos) << local;
  ASSERT_EQ(ReadNumberFile(Node, "door.exit", 1), 0);
  for (int i = 0; i < 250 && Node.Read("tty.after").empty(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ASSERT_FALSE(Node.Read("tty.before").empty());
  EXPECT_EQ(Node.Read("tty.after"), Node.Read("tty.before")) << "the terminal was not put back";
}

// The sysop's keys reach the door from its own terminal; the caller is on
// the line with ANSI off, so what it receives is plain text.
struct SysopKeyCase {
  const char* Name;
  const char* Key;
  int ExitCode;
  const char* AfterPrompt;  // all the caller receives after the answer prompt
  bool HangUpSent;          // the modem got the escape and ATH
};

TEST_P(RemoteTcpLine, SysopKeysFromTheRealTerminal) {
  const SysopKeyCase cases[] = {
      {"Shift+F9 hangs up", "S-F9", 0, "\r\n", true},
      {"Shift+F1 returns to the BBS", "S-F1", 1,
       "\r\n\r\nYour Sysop is returning you to MORVANE!\r\n", false},
  };
  for (const SysopKeyCase& c : cases) {
    SCOPED_TRACE(c.Name);
    NodeDir node;
    int port = FreeTcpPort();
    DoorFileFields fields;
    fields.Ansi = "FALSE";
    node.Write("MVDOORS.DAT", RemoteDoorFile(fields));
    Tmux sysop(
        ShellCommand(RemoteDoorArgv(GetParam(), port, ",capture=capture.bin", {"--seed=7"})) +
            "; echo $? > door.exit; sleep 30",
        node.Path);
    ASSERT_TRUE(WaitListening(port, [&] { return !node.Read("door.exit").empty(); }))
        << NotListening(port, ReadNumberFile(node, "door.exit", 1), node);
    pid_t door = ReadDoorPid(node);
    TcpCaller caller(port);
    ASSERT_TRUE(caller.ReadUntil("[y/n]")) << caller.Seen;
    ASSERT_TRUE(caller.Type("n", "RIGHT: ")) << caller.Seen;
    ASSERT_TRUE(caller.ReadUntil(kPrompt)) << caller.Seen;
    ASSERT_TRUE(sysop.WaitFor("Enter Answer", 5)) << sysop.Capture();
    size_t promptEnd = caller.Seen.find(kPrompt) + sizeof kPrompt - 1;
    sysop.SendKeys({c.Key});
    EXPECT_TRUE(caller.ReadToEnd(30)) << "the connection stayed open";
    // The connection closes only as the door ends, unless the modem hung up.
    if (!c.HangUpSent) {
      bool ended = false;
      for (int i = 0; i < 100 && !ended; ++i) {
        ended = !ProcessRunning(door);
        if (!ended) std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
      EXPECT_TRUE(ended) << "the caller was dropped while the door still ran";
    }
    EXPECT_EQ(ReadNumberFile(node, "door.exit"), c.ExitCode) << sysop.Capture();
    EXPECT_EQ(caller.Seen.substr(promptEnd), c.AfterPrompt) << "the modem's escape and command "
                                                               "must never reach the caller";
    std::string sent = node.Read("capture.bin");
    EXPECT_EQ(sent.find("\x01\x01\x01"
                        "ATH\r") != std::string::npos,
              c.HangUpSent)
        << sent.substr(sent.size() > 200 ? sent.size() - 200 : 0);
  }
}

TEST_P(RemoteTcpLine, Utf8CallerGetsTheBannerFrameAsBoxDrawing) {
  Node.Write("MVDOORS.DAT", RemoteDoorFile());
  pid_t door = StartProgram(
      Node, RemoteDoorArgv(GetParam(), Port, ",utf8",
                           {"--console=none", "--seed=7", "--clock=virtual@10:00:00"}));
  ASSERT_TRUE(WaitListening(Port, [&] { return !ProcessRunning(door); }))
      << NotListening(Port, WaitDoor(door, 1), Node);
  TcpCaller caller(Port);
  ASSERT_TRUE(caller.ReadUntil("Version 1.0")) << caller.Seen;
  std::string top = "\u2554", bottom = "\u255a";
  for (int i = 0; i < 45; ++i) top += "\u2550", bottom += "\u2550";
  top += "\u2557";
  bottom += "\u255d";
  EXPECT_NE(caller.Seen.find(top), std::string::npos) << caller.Seen;
  EXPECT_NE(caller.Seen.find("\u2551"), std::string::npos) << caller.Seen;
  ASSERT_TRUE(caller.ReadUntil(bottom, 10)) << caller.Seen;
  // No code page 437 frame byte passes unconverted.
  for (char cp437 : {'\xc9', '\xcd', '\xbb', '\xba', '\xc8', '\xbc'})
    EXPECT_EQ(caller.Seen.find(cp437), std::string::npos) << int(cp437 & 0xff);
  // The colour question's wait does not watch the carrier: on the virtual
  // clock its 46 seconds pass at once, and the next carrier check ends the door.
  caller.Close();
  EXPECT_EQ(WaitDoor(door), 0);
}

INSTANTIATE_TEST_SUITE_P(Lines, RemoteTcpLine, ::testing::Values(Attach::Listen, Attach::Socket),
                         [](const auto& info) { return std::string(AttachName(info.param)); });

}  // namespace
