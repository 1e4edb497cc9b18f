// The host pump: every agent each round, the virtual clock moved to the
// nearest deadline when nothing happened, signals acted on in the pump.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <string>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

#include "platform/dos/exit.h"
#include "platform/host/core/host_pump.h"
#include "platform/host/core/machine_stop.h"
#include "platform/host/core/signals.h"
#include "platform/pc/checkpoint.h"
#include "platform/pc/clock.h"
#include "platform/pc/machine_reset.h"

namespace {

// An agent that has work at a clock time and records when it ran.
struct TimedAgent : HostAgent {
  int64_t DueMs = -1;
  std::vector<int64_t> RanAt;
  int Pumps = 0;
  bool Pump(bool) override {
    ++Pumps;
    if (DueMs < 0 || ClockMillis() < DueMs) return false;
    RanAt.push_back(ClockMillis());
    DueMs = -1;
    return true;
  }
  int64_t NextDeadlineMs() override { return DueMs; }
};

struct PumpTest : testing::Test {
  void SetUp() override {
    ResetMachineForTests();
    UseVirtualClock(12 * 3600, 2026, 12, 22);
  }
  void TearDown() override { ResetClock(); }
};

TEST_F(PumpTest, IdlePumpsMoveTheVirtualClockToTheNearestDeadline) {
  TimedAgent soon, later, none;
  AddHostAgent(&soon);
  AddHostAgent(&later);
  AddHostAgent(&none);
  int64_t start = ClockMillis();
  soon.DueMs = start + 3;
  later.DueMs = start + 12;

  EXPECT_TRUE(HostPump(5));  // jumps 3 ms, then soon runs
  EXPECT_EQ(ClockMillis(), start + 3);
  EXPECT_EQ(soon.RanAt, std::vector<int64_t>{start + 3});
  EXPECT_FALSE(HostPump(5));  // never more than the allowance
  EXPECT_EQ(ClockMillis(), start + 8);
  EXPECT_TRUE(HostPump(5));
  EXPECT_EQ(later.RanAt, std::vector<int64_t>{start + 12});
  EXPECT_FALSE(HostPump(5));  // no deadline left: the small idle step
  EXPECT_EQ(ClockMillis(), start + 17);
  EXPECT_FALSE(HostPump(0));  // no allowance: no time passes
  EXPECT_EQ(ClockMillis(), start + 17);
  EXPECT_EQ(none.Pumps, 9);  // every agent, twice in each idle round

  RemoveHostAgent(&soon);
  RemoveHostAgent(&later);
  RemoveHostAgent(&none);
}

// An agent that never has anything to do but reports a deadline it has
// already passed (as one might after a missed step).
struct StaleAgent : HostAgent {
  bool Pump(bool) override { return false; }
  int64_t NextDeadlineMs() override { return 0; }
};

TEST_F(PumpTest, APassedDeadlineDoesNotHoldTheClock) {
  StaleAgent stale;
  AddHostAgent(&stale);
  ClockAdvance(100);
  int64_t start = ClockMillis();
  HostPump(5);
  EXPECT_EQ(ClockMillis(), start + 5);
  RemoveHostAgent(&stale);
}

TEST_F(PumpTest, WorkDoneMeansNoIdleStep) {
  TimedAgent busy;
  busy.DueMs = 0;
  AddHostAgent(&busy);
  int64_t start = ClockMillis();
  EXPECT_TRUE(HostPump(5));
  EXPECT_EQ(ClockMillis(), start);
  RemoveHostAgent(&busy);
}

// Agents that call back into the pump or take agents away while it runs.
struct ReentrantAgent : HostAgent {
  bool InnerResult = true;
  HostAgent* RemoveMe = nullptr;
  int Pumps = 0;
  bool Pump(bool) override {
    ++Pumps;
    InnerResult = HostPump(5);
    if (RemoveMe) RemoveHostAgent(RemoveMe);
    return false;
  }
};

TEST_F(PumpTest, ThePumpDoesNotRunInsideItselfAndAgentsMayLeaveMidRound) {
  ReentrantAgent first;
  TimedAgent second, third;
  first.RemoveMe = &second;
  AddHostAgent(&first);
  AddHostAgent(&second);
  AddHostAgent(&third);
  AddHostAgent(&third);  // once only
  HostPump(0);
  EXPECT_FALSE(first.InnerResult);
  EXPECT_EQ(first.Pumps, 1);
  EXPECT_EQ(second.Pumps, 0);  // left before its turn
  EXPECT_EQ(third.Pumps, 1);
  first.RemoveMe = nullptr;
  HostPump(0);
  EXPECT_EQ(second.Pumps, 0);
  EXPECT_EQ(third.Pumps, 2);
  RemoveHostAgent(&first);
  RemoveHostAgent(&third);
}

// On the real clock an idle pump waits on the agents' descriptors: a pipe
// with a byte in it ends the wait, and the agent reads it in the same call.
struct PipeAgent : HostAgent {
  int Fd = -1;
  int Bytes = 0;
  bool Pump(bool) override {
    char c;
    if (read(Fd, &c, 1) == 1) {
      ++Bytes;
      return true;
    }
    return false;
  }
  void AddPollFds(std::vector<pollfd>& fds) override { fds.push_back({Fd, POLLIN, 0}); }
};

TEST_F(PumpTest, RealClockIdleWaitsOnTheAgentsDescriptors) {
  ResetClock();
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  PipeAgent agent;
  agent.Fd = fds[0];
  AddHostAgent(&agent);
  ASSERT_EQ(write(fds[1], "x", 1), 1);
  EXPECT_TRUE(HostPump(1000));
  EXPECT_EQ(agent.Bytes, 1);
  RemoveHostAgent(&agent);
  close(fds[0]);
  close(fds[1]);
}

// Agents that note their turn, one of them for the sysop's eye.
struct OrderAgent : HostAgent {
  OrderAgent(std::string* log, char name, bool sysop) : Log(log), Name(name), Sysop(sysop) {}
  bool Pump(bool waiting) override {
    *Log += Name;
    *Log += waiting ? 'w' : 'b';
    return ++Pumps == BusyAt;
  }
  bool ForTheSysop() const override { return Sysop; }
  std::string* Log;
  char Name;
  bool Sysop;
  int Pumps = 0;
  int BusyAt = -1;  // the turn at which it has work
};

TEST_F(PumpTest, TheLocalScreenComesAfterTheCallersAndOutputKnowsTheDoorWaits) {
  std::string log;
  OrderAgent screen(&log, 's', true), line(&log, 'l', false), script(&log, 'k', false);
  AddHostAgent(&screen);  // the local terminal starts before the lines
  AddHostAgent(&line);
  AddHostAgent(&script);
  HostPump(0);
  EXPECT_EQ(log, "lbkbsb");
  log.clear();
  HostPump(5);  // nothing to do: a waiting round, then one after the idle step
  EXPECT_EQ(log, "lwkwswlwkwsw");
  EXPECT_FALSE(HostPumpWaiting()) << "outside a pump";
  // A caller's byte that ends the wait is served before the local screen,
  // which has its turn at the next pump.
  log.clear();
  line.BusyAt = line.Pumps + 2;
  EXPECT_TRUE(HostPump(5));
  EXPECT_EQ(log, "lwkwswlwkw");
  log.clear();
  HostPump(0);
  EXPECT_EQ(log, "lbkbsb");
  RemoveHostAgent(&screen);
  RemoveHostAgent(&line);
  RemoveHostAgent(&script);
}

TEST_F(PumpTest, RealClockIdleEndsAsTheNextSecondOfTheDayBegins) {
  ResetClock();
  int fds[2];
  ASSERT_EQ(pipe2(fds, O_NONBLOCK), 0);
  PipeAgent agent;  // a descriptor that never becomes ready
  agent.Fd = fds[0];
  AddHostAgent(&agent);
  auto second = [] {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
  };
  // Begun half a second into a second, the wait ends half a second on, as
  // the next one begins; a whole second's wait would end half a second late.
  auto msIntoSecond = [] {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
               .count() %
           1000;
  };
  std::this_thread::sleep_for(std::chrono::milliseconds((1500 - msIntoSecond()) % 1000));
  auto start = std::chrono::steady_clock::now();
  auto startSecond = second();
  HostPump(2500);
  EXPECT_GT(second(), startSecond) << "woke before the second began";
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(900))
      << "slept past the second's beginning";
  RemoveHostAgent(&agent);
  close(fds[0]);
  close(fds[1]);
}

TEST_F(PumpTest, VirtualIdleStepEndsAsTheNextSecondOfTheDayBegins) {
  // The clock starts on a whole second (12:00:00): each idle step, with
  // nothing due, goes no further than the start of the next second.
  TimedAgent agent;
  AddHostAgent(&agent);
  ClockAdvance(900);
  EXPECT_FALSE(HostPump(IdleVirtualStepMs));
  EXPECT_EQ(ClockMillis(), 1000) << "past the second's beginning";
  EXPECT_EQ(ClockNow().Second, 1);
  EXPECT_FALSE(HostPump(IdleVirtualStepMs));
  EXPECT_EQ(ClockMillis(), 1000 + IdleVirtualStepMs) << "a whole step inside a second";
  agent.DueMs = 1990;  // a deadline before the next second still comes first
  EXPECT_TRUE(HostPump(IdleVirtualStepMs * 10));
  EXPECT_EQ(agent.RanAt, std::vector<int64_t>{1990});
  EXPECT_FALSE(HostPump(IdleVirtualStepMs * 10));
  EXPECT_EQ(ClockMillis(), 2000);
  RemoveHostAgent(&agent);
}

// An agent that says how long it has nothing to do in a busy pump.
struct QuietAgent : HostAgent {
  int64_t Until = QuietForEver;
  int Pumps = 0;
  bool Pump(bool) override {
    ++Pumps;
    return false;
  }
  int64_t QuietUntilMs() override { return Until; }
};

int QuietWorkDone = 0;
void CountQuietWork() {
  ++QuietWorkDone;
}

// A busy pump (no allowance) skips the agents while every one is quiet and
// nothing noted work, and does the quiet work instead; the quiet time's
// end, a note, a waiting pump or an agent that is never quiet make it a
// round again.
TEST_F(PumpTest, BusyPumpsSkipTheAgentsOnlyWhileEveryOneIsQuiet) {
  QuietAgent soon, never;
  AddHostAgent(&soon);
  AddHostAgent(&never);
  AddHostQuietWork(CountQuietWork);
  QuietWorkDone = 0;
  const int64_t start = ClockMillis();
  soon.Until = start + 10;
  EXPECT_FALSE(HostPump(0));  // agents came: a round
  EXPECT_EQ(soon.Pumps, 1);
  HostPump(0);
  HostPump(0);
  EXPECT_EQ(soon.Pumps, 1);
  EXPECT_EQ(never.Pumps, 1);
  EXPECT_EQ(QuietWorkDone, 2);
  HostNoteWork();
  HostPump(0);
  EXPECT_EQ(soon.Pumps, 2);
  HostPump(0);
  EXPECT_EQ(soon.Pumps, 2);
  HostPump(5);  // the door waits: every agent, before and after the idle step
  EXPECT_EQ(soon.Pumps, 4);
  EXPECT_GE(ClockMillis(), start + 5);
  ClockAdvance(start + 10 - ClockMillis());
  HostPump(0);  // its quiet time is over
  EXPECT_EQ(soon.Pumps, 5);
  EXPECT_EQ(QuietWorkDone, 3);
  soon.Until = HostAgent::QuietForEver;
  never.Until = HostAgent::NotQuiet;
  HostNoteWork();  // what changed their answers, outside their pumps
  HostPump(0);
  HostPump(0);
  HostPump(0);
  EXPECT_EQ(never.Pumps, 8);
  EXPECT_EQ(QuietWorkDone, 3);
  RemoveHostQuietWork(CountQuietWork);
  RemoveHostAgent(&soon);
  RemoveHostAgent(&never);
}

struct SignalCase {
  int Signal;
  int ExitCode;
};

TEST(SignalsDeathTest, ANotedSignalEndsTheRunFromThePumpThroughTheExitChain) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const SignalCase cases[] = {{SIGTERM, 143}, {SIGINT, 130}, {SIGHUP, 129}};
  for (const SignalCase& c : cases) {
    SCOPED_TRACE(c.Signal);
    EXPECT_EXIT(
        {
          ResetMachineForTests();
          InstallSignalHandlers();
          SetStdioHangup(false);
          SetMachineShutdown([] { std::fputs("machine shut down\n", stderr); });
          raise(c.Signal);
          // The handler only noted it: the run goes on until the pump.
          std::fputs("still running\n", stderr);
          HostPump(0);
          std::_Exit(1);
        },
        testing::ExitedWithCode(c.ExitCode), "still running\nmachine shut down");
  }
}

TEST(SignalsDeathTest, WithTheMachineStepTheEndComesAtTheNextCheckpointOutsideThePump) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        ResetMachineForTests();
        SetHostPump(HostPump);
        InstallMachineStopStep();
        InstallSignalHandlers();
        SetMachineShutdown([] { std::fputs("machine shut down\n", stderr); });
        raise(SIGTERM);
        HostPump(0);
        // The pump noted the end and returned, so the checkpoint that called
        // it can finish; the next one ends the run.
        std::fputs("pump returned\n", stderr);
        Checkpoint();
        std::_Exit(1);
      },
      testing::ExitedWithCode(143), "pump returned\nmachine shut down");
}

TEST(SignalsDeathTest, PipeAndFileSizeSignalsAreIgnored) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        InstallSignalHandlers();
        raise(SIGPIPE);
        raise(SIGXFSZ);
        int fds[2];
        if (pipe(fds) != 0) std::_Exit(2);
        close(fds[0]);
        // A write to a pipe nobody reads fails instead of ending the process.
        std::_Exit(write(fds[1], "x", 1) < 0 ? 7 : 3);
      },
      testing::ExitedWithCode(7), "");
}

}  // namespace
