#include "platform/pc/checkpoint.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platform/pc/clock.h"
#include "platform/pc/interrupts.h"
#include "platform/pc/io_bus.h"
#include "platform/pc/machine_reset.h"
#include "platform/pc/pic8259.h"

namespace {

struct PumpLog {
  std::vector<int> Allowances;
  std::vector<uint64_t> AtCheckpoint;
  bool Busy = false;  // report that something happened
  int Depth = 0;
  int MaxDepth = 0;
};
PumpLog Pumps;

bool RecordingPump(int maxBlockMs) {
  ++Pumps.Depth;
  if (Pumps.Depth > Pumps.MaxDepth) Pumps.MaxDepth = Pumps.Depth;
  Pumps.Allowances.push_back(maxBlockMs);
  Pumps.AtCheckpoint.push_back(CheckpointCount());
  // The host's own work may touch the machine; that must not pump again.
  PortIn(0x21);
  Checkpoint();
  --Pumps.Depth;
  return Pumps.Busy;
}

class CheckpointTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetMachineForTests();
    Pumps = PumpLog{};
    UseVirtualClock(12 * 3600, 2026, 6, 1);
    SetHostPump(RecordingPump);
  }
  void TearDown() override { ResetMachineForTests(); }
};

TEST_F(CheckpointTest, WithoutAHostIdleTimeStillPassesOnTheVirtualClock) {
  SetHostPump(nullptr);
  for (int i = 0; i < IdleCheckpointRun * 10; ++i) Checkpoint();
  EXPECT_GT(ClockMillis(), 0);
  int64_t idle = ClockMillis();
  for (int i = 0; i < IdleCheckpointRun * 10; ++i) {
    NoteProgress();
    Checkpoint();
  }
  EXPECT_EQ(ClockMillis(), idle) << "a busy machine is not idle";
}

int Steps = 0;
void CountStep() {
  ++Steps;
}

TEST_F(CheckpointTest, BusyHostIsPumpedEverySixtyFourCheckpoints) {
  Steps = 0;
  AddDeviceStep(CountStep);
  Pumps.Busy = true;
  for (int i = 0; i < 640; ++i) Checkpoint();
  EXPECT_EQ(Steps, 640) << "no device steps from inside the pump";
  ASSERT_EQ(Pumps.Allowances.size(), 10u);
  for (size_t i = 0; i < Pumps.Allowances.size(); ++i) {
    EXPECT_EQ(Pumps.Allowances[i], 0);
    // The recording pump makes two checkpoints of its own each time.
    EXPECT_EQ(Pumps.AtCheckpoint[i], 64 * (i + 1) + 2 * i);
  }
  EXPECT_EQ(Pumps.MaxDepth, 1);
}

TEST_F(CheckpointTest, IdleRunLetsTheHostBlock) {
  for (int i = 0; i < IdleCheckpointRun; ++i) Checkpoint();
  for (int allowance : Pumps.Allowances) EXPECT_EQ(allowance, 0);
  Checkpoint();
  ASSERT_FALSE(Pumps.Allowances.empty());
  EXPECT_EQ(Pumps.Allowances.back(), IdleVirtualStepMs);
  EXPECT_EQ(Pumps.MaxDepth, 1);
}

TEST_F(CheckpointTest, ProgressKeepsTheHostFromBlocking) {
  for (int i = 0; i < 1000; ++i) {
    NoteProgress();
    Checkpoint();
  }
  EXPECT_FALSE(Pumps.Allowances.empty());
  for (int allowance : Pumps.Allowances) EXPECT_EQ(allowance, 0);
  EXPECT_EQ(ProgressCount(), 1000u);
  EXPECT_EQ(CheckpointCount(), 1000u + Pumps.Allowances.size() * 2);
}

int HostSends = 0;
void CountHostSend() {
  ++HostSends;
}

TEST_F(CheckpointTest, HostCallsSendFirstAndNeverLetTheHostBlock) {
  HostSends = 0;
  SetHostSend(CountHostSend);
  for (int i = 0; i < IdleCheckpointRun * 4; ++i) CheckpointBeforeHostCall();
  EXPECT_EQ(HostSends, IdleCheckpointRun * 4);
  for (int allowance : Pumps.Allowances) EXPECT_EQ(allowance, 0);
}

void HandlerThatCheckpoints() {
  for (int i = 0; i < 200; ++i) Checkpoint();
  MasterPic.Write(0x20, 0x20);
}

TEST_F(CheckpointTest, DevicesStepEveryCheckpointButHandlersNeverPump) {
  Steps = 0;
  AddDeviceStep(CountStep);
  AddDeviceStep(CountStep);  // once is enough
  Pumps.Busy = true;
  SetInterruptVector(0x0C, HandlerThatCheckpoints);
  MasterPic.Write(0x21, 0x00);
  MasterPic.SetLine(4, true);
  Checkpoint();
  EXPECT_EQ(Steps, 201);
  EXPECT_TRUE(Pumps.Allowances.empty()) << "pumped from inside a handler";
}

TEST(CheckpointRealClockTest, PumpRunsOnCountOrTimeWhicheverComesFirst) {
  ResetMachineForTests();
  Pumps = PumpLog{};
  Pumps.Busy = true;
  SetHostPump(RecordingPump);
  // On the real clock the count is a backstop for the time bound. The
  // machine is busy (something moves at every checkpoint), so it never idles.
  for (int i = 0; i < 10 * 1024; ++i) {
    NoteProgress();
    Checkpoint();
  }
  EXPECT_GE(Pumps.Allowances.size(), 10u) << "at least every 1024 checkpoints";
  for (int allowance : Pumps.Allowances) EXPECT_EQ(allowance, 0);

  // Checkpoints far apart (a long DOS call between them) pump on time well
  // before the count: within the clock-read stride of 16.
  Pumps = PumpLog{};
  for (int i = 0; i < 16; ++i) {
    std::this_thread::sleep_for(std::chrono::microseconds(300));
    NoteProgress();
    Checkpoint();
  }
  EXPECT_GE(Pumps.Allowances.size(), 1u) << "pumped on time";
  ResetMachineForTests();
}

std::string StepTrace;
void TransmitStep() {
  StepTrace += "t";
}
void OtherStepWhenDue() {
  StepTrace += "o";
}
void EveryStep() {
  StepTrace += "e";
}

TEST_F(CheckpointTest, ATransmitNoteRunsTheTransmitStepAndNoOtherWhenDue) {
  // Each case: whether a step runs at every checkpoint, the note, what one
  // checkpoint after quiet ones steps.
  struct Case {
    bool Every;
    void (*Note)();
    const char* Trace;
  };
  const Case cases[] = {
      {false, NoteTransmitDue, "t"},
      {false, NoteDeviceDue, "to"},
      {true, NoteTransmitDue, "toe"},
      {true, nullptr, "e"},
  };
  for (const Case& c : cases) {
    ResetCheckpoints();
    SetHostPump(RecordingPump);
    AddDeviceStepWhenDue(TransmitStep);
    SetTransmitStep(TransmitStep);
    AddDeviceStepWhenDue(OtherStepWhenDue);
    if (c.Every) AddDeviceStep(EveryStep);
    for (int i = 0; i < 3; ++i) Checkpoint();
    StepTrace.clear();
    if (c.Note) c.Note();
    Checkpoint();
    EXPECT_EQ(StepTrace, c.Trace) << c.Every << " " << (c.Note == NoteTransmitDue);
  }
}

TEST_F(CheckpointTest, APumpMakesTheStepsDueOnlyWhenTheDevicesFoundWork) {
  static bool work = false;
  for (bool found : {false, true}) {
    ResetCheckpoints();
    SetHostPump(RecordingPump);
    AddDeviceStepWhenDue(OtherStepWhenDue);
    SetDeviceWorkAfterPump([] { return work; });
    work = found;
    Pumps.Busy = true;
    for (int i = 0; i < 3; ++i) Checkpoint();
    StepTrace.clear();
    for (int i = 0; i < 64 * 4; ++i) Checkpoint();
    EXPECT_EQ(StepTrace, found ? "oooo" : "") << found;
    StepTrace.clear();
    NoteDeviceDue();
    Checkpoint();
    EXPECT_EQ(StepTrace, "o") << "a note still steps: " << found;
  }
}

}  // namespace
