// A TCP caller who leaves at each waiting place of the door: closes, resets
// the connection, or stops reading while the door writes. The door must end
// soon after with the lost-carrier code 0.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>

#include <atomic>
#include <cctype>
#include <chrono>
#include <thread>

#include "tests/faults/door_process.h"
#include "tests/faults/phases.h"

namespace {

// Longest real time a door may take to notice a caller who is gone.
constexpr int PromptSeconds = 15;

enum class Leave { Close, Reset };

std::vector<std::string> RemoteArgs(const TcpCaller& caller, Phase phase) {
  return {"--console=none", "--seed=5",
          "--com1=socket:" + std::to_string(caller.Door) + PhaseLineFlags(phase)};
}

// What happened when a caller brought the door to a phase and then left.
struct LeaveResult {
  bool Reached = false;  // the door came to the phase
  int Code = -1;         // its exit code; -1 while still running after the bound
  std::string Seen;      // what the caller received
  std::string Err;       // the door's standard error
};

LeaveResult LeaveAt(Phase phase, Leave leave, int boundSeconds) {
  NodeDir node;
  node.Write("MVDOORS.DAT", DoorFileFor("TEST CALLER", PhaseRate(phase)));
  TcpCaller caller;
  LeaveResult result;
  if (caller.Door < 0) return result;
  pid_t pid = StartDoor(node, {RemoteArgs(caller, phase), caller.Door});
  caller.CloseDoorEnd();
  result.Reached = CallerReaches(caller, phase);
  if (leave == Leave::Close)
    caller.Close();
  else
    caller.Reset();
  result.Code = WaitDoor(pid, boundSeconds);
  result.Seen = caller.Seen;
  result.Err = node.Read(".stderr");
  return result;
}

// One phase a test, both ways of leaving, with a generous bound.
class CallerLeaves : public testing::TestWithParam<Phase> {};

TEST_P(CallerLeaves, DoorEndsWithCodeZero) {
  for (Leave leave : {Leave::Close, Leave::Reset}) {
    SCOPED_TRACE(leave == Leave::Close ? "caller closes" : "caller resets");
    LeaveResult r = LeaveAt(GetParam(), leave, PromptSeconds + 60);
    ASSERT_TRUE(r.Reached) << "the door never reached the phase; caller saw: " << r.Seen;
    EXPECT_EQ(r.Code, 0) << "exit code (-1: still running after the bound); stderr: " << r.Err;
  }
}

INSTANTIATE_TEST_SUITE_P(AtEachPhase, CallerLeaves,
                         testing::Values(Phase::ColourQuestion, Phase::QuestionWait,
                                         Phase::MidScreen, Phase::TopTenEnter),
                         [](const testing::TestParamInfo<Phase>& info) {
                           std::string name = PhaseName(info.param);
                           for (char& c : name)
                             if (!isalnum(static_cast<unsigned char>(c))) c = '_';
                           return name;
                         });

// Bounded separately: a door that takes the colour question's full 46
// seconds for a caller who is gone is named by this test rather than the
// one above.
TEST(CallerLoss, GoneCallerIsNoticedPromptlyAtEachPhase) {
  const Phase phases[] = {Phase::ColourQuestion, Phase::QuestionWait, Phase::MidScreen,
                          Phase::TopTenEnter};
  for (Phase phase : phases) {
    SCOPED_TRACE(PhaseName(phase));
    LeaveResult r = LeaveAt(phase, Leave::Reset, PromptSeconds);
    ASSERT_TRUE(r.Reached) << r.Seen;
    EXPECT_EQ(r.Code, 0) << "the door was still running " << PromptSeconds
                         << " s after its caller had gone (-1), or ended with this code";
  }
}

// A caller who keeps typing but never reads: the door's output backs up
// until the line gives the caller up as gone. Typed as a person would (a key
// every 20 ms, on the virtual clock) and as a flood of keys. The virtual
// clock moves only while the door waits with nothing coming in, which a
// flood never allows, so the flood runs on the real clock with a short
// stall bound.
TEST(CallerLoss, CallerWhoNeverReadsIsGivenUpMidScreen) {
  for (int gapMs : {20, 0}) {
    SCOPED_TRACE(gapMs ? "a key every 20 ms" : "a flood of keys");
    const std::string clock = gapMs ? "--clock=virtual" : "--adapter=color";
    const std::string line = gapMs ? ",raw" : ",raw,stall=2";
    NodeDir node;
    node.Write("MVDOORS.DAT", DoorFileFor("TEST CALLER", 38400));
    TcpCaller caller;
    ASSERT_GE(caller.Door, 0);
    int small = 4096;
    setsockopt(caller.Door, SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
    setsockopt(caller.Caller, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    pid_t pid = StartDoor(node, {{"--console=none", clock, "--seed=5",
                                  "--com1=socket:" + std::to_string(caller.Door) + line},
                                 caller.Door});
    caller.CloseDoorEnd();
    std::atomic<bool> stop{false};
    std::thread typist([&] {
      // The colour question takes only CR, Y or N: a flood of '1' alone would
      // sit out its whole wait on the real clock before the questions start.
      // Each burst leads with an N, since an N typed before the question is
      // asked is dropped with the rest typed ahead; at the questions it is
      // no answer.
      std::string keys(gapMs ? 1 : 512, '1');
      if (!gapMs) keys[0] = 'n';
      while (!stop) {
        pollfd p{caller.Caller, POLLOUT, 0};
        if (poll(&p, 1, 10) <= 0) continue;
        if (p.revents & (POLLERR | POLLHUP)) break;
        if (send(caller.Caller, keys.data(), keys.size(), MSG_NOSIGNAL | MSG_DONTWAIT) < 0 &&
            errno != EAGAIN)
          break;
        if (gapMs) std::this_thread::sleep_for(std::chrono::milliseconds(gapMs));
      }
    });
    int code = WaitDoor(pid, 60);
    stop = true;
    typist.join();
    EXPECT_EQ(code, 0) << "exit code (-1: still running after 60 s); stderr: "
                       << node.Read(".stderr");
  }
}

}  // namespace
