// SIGHUP and SIGTERM reach the door at each of its waiting places, played
// locally without a terminal, for a TCP caller, and in a real terminal: the
// documented exit code, the exit step ran (the status row is gone from the
// final screen), and the terminal is as it was before.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <thread>

#include "tests/faults/door_process.h"
#include "tests/faults/phases.h"
#include "tests/support/child.h"

namespace {

const int Signals[] = {SIGHUP, SIGTERM};
const Phase LocalPhases[] = {Phase::ColourQuestion, Phase::QuestionWait, Phase::TopTenEnter};
const Phase RemotePhases[] = {Phase::ColourQuestion, Phase::QuestionWait, Phase::MidScreen,
                              Phase::TopTenEnter};

std::string SignalName(int sig) {
  return sig == SIGHUP ? "SIGHUP" : "SIGTERM";
}

// The status row is the screen's last; the exit step clears it.
bool StatusRowShown(const std::string& screen) {
  return screen.find("Security:") != std::string::npos;
}

TEST(SignalPhases, LocalHeadlessDoorEndsWithTheSignalCodeAfterItsExitStep) {
  for (Phase phase : LocalPhases) {
    for (int sig : Signals) {
      SCOPED_TRACE(SignalName(sig) + " at the " + PhaseName(phase));
      NodeDir node;
      node.Write("keys.txt", KeysToReach(phase, "up.txt"));
      // The real clock, so that the door is still waiting when the signal comes.
      pid_t pid = StartDoor(
          node, {{"--console=none", "--seed=5", "--keys=keys.txt", "--screen=screen.txt", "/L"}});
      bool up = WaitForFile(node.File("up.txt"), 30);
      kill(pid, sig);
      int code = WaitDoor(pid, 30);
      ASSERT_TRUE(up) << "the door never reached the phase: " << node.Read(".stderr");
      EXPECT_TRUE(StatusRowShown(node.Read("up.txt")));
      EXPECT_EQ(code, 128 + sig) << node.Read(".stderr");
      ASSERT_TRUE(node.Exists("screen.txt"));
      EXPECT_FALSE(StatusRowShown(node.Read("screen.txt")))
          << "the status row is still there: the exit step did not run\n"
          << node.Read("screen.txt");
    }
  }
}

TEST(SignalPhases, RemoteDoorEndsWithTheSignalCodeAfterItsExitStep) {
  for (Phase phase : RemotePhases) {
    for (int sig : Signals) {
      SCOPED_TRACE(SignalName(sig) + " at the " + PhaseName(phase));
      NodeDir node;
      node.Write("MVDOORS.DAT", DoorFileFor("TEST CALLER", PhaseRate(phase)));
      TcpCaller caller;
      ASSERT_GE(caller.Door, 0);
      pid_t pid =
          StartDoor(node, {{"--console=none", "--seed=5", "--screen=screen.txt",
                            "--com1=socket:" + std::to_string(caller.Door) + PhaseLineFlags(phase)},
                           caller.Door});
      caller.CloseDoorEnd();
      bool reached = CallerReaches(caller, phase);
      kill(pid, sig);
      int code = WaitDoor(pid, 30);
      ASSERT_TRUE(reached) << "the door never reached the phase; caller saw: " << caller.Seen;
      // On a socket line a hang-up signal is no lost carrier: it ends the run.
      EXPECT_EQ(code, 128 + sig) << node.Read(".stderr");
      ASSERT_TRUE(node.Exists("screen.txt"));
      EXPECT_FALSE(StatusRowShown(node.Read("screen.txt")))
          << "the status row is still there: the exit step did not run\n"
          << node.Read("screen.txt");
    }
  }
}

// SIGHUP on a stdio line is the BBS hanging up the caller: a lost carrier.
TEST(SignalPhases, HangUpSignalOnAStdioLineIsALostCarrier) {
  for (Phase phase : LocalPhases) {
    SCOPED_TRACE(PhaseName(phase));
    NodeDir node;
    node.Write("MVDOORS.DAT", DoorFileFor("TEST CALLER", 38400));
    TcpCaller caller;
    ASSERT_GE(caller.Door, 0);
    // The caller's connection is the door's standard input and output.
    node.Write("run.sh",
               "exec \"$1\" --console=none --seed=5 --screen=screen.txt --com1=stdio "
               "<&" +
                   std::to_string(caller.Door) + " >&" + std::to_string(caller.Door) + "\n");
    ChildStart start;
    start.Dir = node.Path;
    start.Argv = {"/bin/sh", "run.sh", QX_BINARY};
    start.In = start.Out = start.Err = KeepFd;
    start.Inherit = {caller.Door};
    pid_t pid = StartChild(start);
    caller.CloseDoorEnd();
    bool reached = CallerReaches(caller, phase);
    kill(pid, SIGHUP);
    int code = WaitDoor(pid, 30);
    ASSERT_TRUE(reached) << "caller saw: " << caller.Seen;
    EXPECT_EQ(code, 0) << "exit code (-1: still running 30 s after the hang-up)";
    if (code >= 0) {
      EXPECT_FALSE(StatusRowShown(node.Read("screen.txt"))) << node.Read("screen.txt");
    }
  }
}

std::string ReadPid(const NodeDir& node) {
  std::ifstream in(node.File("pid.txt"));
  std::string pid;
  in >> pid;
  return pid;
}

TEST(SignalPhases, SignalledDoorInARealTerminalPutsTheTerminalBack) {
  for (Phase phase : LocalPhases) {
    for (int sig : Signals) {
      SCOPED_TRACE(SignalName(sig) + " at the " + PhaseName(phase));
      NodeDir node;
      node.Write("keys.txt", KeysToReach(phase, "up.txt"));
      std::string door = std::string("sh -c 'echo $$ > pid.txt; exec ") + QX_BINARY +
                         " --seed=5 --keys=keys.txt --screen=screen.txt /L'";
      Tmux term("stty -a > before.txt; " + door + "; code=$?; stty -a > after.txt; (exit $code)",
                node.Path);
      bool up = WaitForFile(node.File("up.txt"), 30);
      std::string pid = ReadPid(node);
      if (!pid.empty()) kill(std::atoi(pid.c_str()), sig);
      int code = term.WaitExit(30);
      ASSERT_TRUE(up) << term.Capture();
      EXPECT_EQ(code, 128 + sig) << term.Capture();
      ASSERT_TRUE(WaitForFile(node.File("after.txt"), 10));
      EXPECT_EQ(node.Read("after.txt"), node.Read("before.txt"))
          << "the terminal's settings differ after the door";
      EXPECT_FALSE(StatusRowShown(node.Read("screen.txt"))) << node.Read("screen.txt");
    }
  }
}

}  // namespace
