// A door waiting on its listen line for a caller who never comes is still
// the sysop's to stop, and tells the sysop what it waits for.
#include <signal.h>

#include <gtest/gtest.h>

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

std::string WaitLine(int port) {
  return "Waiting for a caller at 127.0.0.1:" + std::to_string(port) +
         " (COM1). Ctrl+C ends the wait.";
}

// The sysop's terminal, running the door on a listen line; afterwards the
// door's standard error goes to door.err, its exit code to door.code and the
// terminal's modes to stty.txt.
std::string SysopCommand(int port) {
  return ShellCommand(RemoteDoorArgv(Attach::Listen, port, "", {})) +
         " 2> door.err; code=$?; stty -a > stty.txt; echo $code > door.code";
}

TEST(ListenWait, TheSysopSeesWhatWaitsAndCtrlCEndsTheWait) {
  NodeDir node;
  node.Write("MVDOORS.DAT", RemoteDoorFile());
  int port = FreeTcpPort();
  Tmux sysop(SysopCommand(port), node.Path);
  ASSERT_TRUE(sysop.WaitFor(WaitLine(port)))
      << sysop.Capture() << "\nexit " << ReadNumberFile(node, "door.code", 1) << ": "
      << node.Read("door.err");
  // The door's own keys mean nothing yet.
  sysop.SendKeys({"q", "S-F1", "y"});
  ASSERT_TRUE(WaitListening(port, [&] { return !sysop.Alive(); }))
      << NotListening(port, ReadNumberFile(node, "door.code", 1), node);
  sysop.SendKeys({"C-c"});
  EXPECT_EQ(ReadNumberFile(node, "door.code", 10), 128 + SIGINT) << sysop.Capture();
  // The terminal is put back: cooked, echoing, with its signals.
  std::string modes = node.Read("stty.txt");
  ASSERT_NE(modes.find("icanon"), std::string::npos) << modes;
  for (const char* flag : {"-icanon", "-isig", "-echo "})
    EXPECT_EQ(modes.find(flag), std::string::npos) << flag << " in " << modes;
}

TEST(ListenWait, KeysTypedWhileWaitingAreDroppedWhenTheCallerComes) {
  NodeDir node;
  node.Write("MVDOORS.DAT", RemoteDoorFile());
  int port = FreeTcpPort();
  Tmux sysop(SysopCommand(port), node.Path);
  ASSERT_TRUE(sysop.WaitFor(WaitLine(port)))
      << sysop.Capture() << "\nexit " << ReadNumberFile(node, "door.code", 1) << ": "
      << node.Read("door.err");
  // Shift+F1 would send the caller back at once, Ctrl+K silence the door.
  sysop.SendKeys({"S-F1", "C-k", "x"});
  ASSERT_TRUE(WaitListening(port, [&] { return !sysop.Alive(); }))
      << NotListening(port, ReadNumberFile(node, "door.code", 1), node);
  TcpCaller caller(port);
  ASSERT_TRUE(caller.Connected());
  ASSERT_TRUE(caller.ReadUntil("[y/n]", 20))
      << caller.Seen << "\nexit " << ReadNumberFile(node, "door.code", 1);
  EXPECT_TRUE(sysop.WaitFor("[y/n]", 5)) << sysop.Capture();
  EXPECT_EQ(sysop.Capture().find("Waiting for a caller"), std::string::npos) << sysop.Capture();
  caller.Close();
  EXPECT_EQ(ReadNumberFile(node, "door.code", 60), 0) << node.Read(".stderr");
}

}  // namespace
