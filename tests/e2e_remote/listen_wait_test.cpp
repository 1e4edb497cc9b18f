// A door waiting on its listen line for a caller who never comes is still
// the sysop's to stop, and tells the sysop what it waits for.
#include <signal.h>

#include <gtest/gtest.h>

#include <memory>

#include "tests/e2e_remote/remote_caller.h"
#include "tests/support/node_dir.h"

namespace {

TEST(ListenWait, SigtermEndsADoorStillWaitingForItsCaller) {
  NodeDir node;
  node.Write("MVDOORS.DAT", RemoteDoorFile());
  int port = FreeTcpPort();
  pid_t pid = StartProgram(
      node, DoorArgv({"--console=none", "--com1=listen:127.0.0.1:" + std::to_string(port)}));
  ASSERT_TRUE(WaitListening(port, [&] { return !ProcessRunning(pid); }))
      << NotListening(port, WaitDoor(pid, 1), node);
  kill(pid, SIGTERM);
  EXPECT_EQ(WaitDoor(pid, 10), 128 + SIGTERM);
}

// The sysop's terminal running the door on a listen line with nobody there
// yet. The door's standard error goes to door.err, its exit code to
// door.code and the terminal's modes afterwards to stty.txt.
struct WaitingDoor {
  WaitingDoor() {
    Node.Write("MVDOORS.DAT", RemoteDoorFile());
    Port = FreeTcpPort();
    Sysop = std::make_unique<Tmux>(ShellCommand(RemoteDoorArgv(Attach::Listen, Port, "", {})) +
                                       " 2> door.err; code=$?; stty -a > stty.txt; echo $code > "
                                       "door.code",
                                   Node.Path);
  }
  // The wait shows its line, the keys are typed, and the door still waits.
  ::testing::AssertionResult TypeWhileWaiting(const std::vector<std::string>& keys) {
    std::string line = "Waiting for a caller at 127.0.0.1:" + std::to_string(Port) +
                       " (COM1). Ctrl+C ends the wait.";
    if (!Sysop->WaitFor(line))
      return ::testing::AssertionFailure()
             << "no wait line:\n"
             << Sysop->Capture() << "\nexit " << ExitCode(1) << ": " << Node.Read("door.err");
    Sysop->SendKeys(keys);
    if (!WaitListening(Port, [&] { return !Sysop->Alive(); }))
      return ::testing::AssertionFailure() << NotListening(Port, ExitCode(1), Node);
    return ::testing::AssertionSuccess();
  }
  int ExitCode(int boundSeconds) const { return ReadNumberFile(Node, "door.code", boundSeconds); }
  NodeDir Node;
  int Port = 0;
  std::unique_ptr<Tmux> Sysop;
};

TEST(ListenWait, TheSysopSeesWhatWaitsAndCtrlCEndsTheWait) {
  WaitingDoor door;
  // The door's own keys mean nothing yet.
  ASSERT_TRUE(door.TypeWhileWaiting({"q", "S-F1", "y"}));
  door.Sysop->SendKeys({"C-c"});
  EXPECT_EQ(door.ExitCode(10), 128 + SIGINT) << door.Sysop->Capture();
  // The terminal is put back: cooked, echoing, with its signals.
  std::string modes = door.Node.Read("stty.txt");
  ASSERT_NE(modes.find("icanon"), std::string::npos) << modes;
  for (const char* flag : {"-icanon", "-isig", "-echo "})
    EXPECT_EQ(modes.find(flag), std::string::npos) << flag << " in " << modes;
}

TEST(ListenWait, KeysTypedWhileWaitingAreDroppedWhenTheCallerComes) {
  WaitingDoor door;
  // Shift+F1 would send the caller back at once, Ctrl+K silence the door.
  ASSERT_TRUE(door.TypeWhileWaiting({"S-F1", "C-k", "x"}));
  TcpCaller caller(door.Port);
  ASSERT_TRUE(caller.Connected());
  ASSERT_TRUE(caller.ReadUntil("[y/n]", 20)) << caller.Seen << "\nexit " << door.ExitCode(1);
  EXPECT_TRUE(door.Sysop->WaitFor("[y/n]", 5)) << door.Sysop->Capture();
  EXPECT_EQ(door.Sysop->Capture().find("Waiting for a caller"), std::string::npos)
      << door.Sysop->Capture();
  caller.Close();
  EXPECT_EQ(door.ExitCode(60), 0) << door.Node.Read("door.err");
}

}  // namespace
