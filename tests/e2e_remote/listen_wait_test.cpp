// A door waiting on its listen line for a caller who never comes is still
// the sysop's to stop.
#include <signal.h>

#include <gtest/gtest.h>

#include "tests/support/node_dir.h"
#include "tests/e2e_remote/remote_caller.h"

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

}  // namespace
