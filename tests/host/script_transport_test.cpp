// The scripted caller as a transport, pumped on the virtual clock: what it
// types, what its expects read, and how its connection ends.
#include <gtest/gtest.h>

#include "platform/host/core/host_pump.h"
#include "platform/lines/transports/script_transport.h"
#include "platform/pc/clock.h"
#include "platform/pc/machine_reset.h"
#include "platform/script/script_runner.h"

namespace {

struct ScriptTransportTest : testing::Test {
  void SetUp() override {
    ResetMachineForTests();
    UseVirtualClock(0, 2026, 12, 22);
  }
  void TearDown() override { ResetClock(); }

  std::unique_ptr<Transport> Make(const std::string& text) {
    std::vector<ScriptStep> steps;
    std::string error;
    EXPECT_TRUE(ParseScriptText(text, "caller.txt", steps, error)) << error;
    return MakeScriptTransport(std::move(steps), "caller.txt");
  }

  // Pumps until the transport has bytes for the door (or gives up).
  std::string ReadTyped(Transport& t, int pumps = 200) {
    std::string got;
    uint8_t buffer[64];
    for (int i = 0; i < pumps; ++i) {
      HostPump(5);
      long n = t.Read(buffer, sizeof buffer);
      if (n > 0) got.append(reinterpret_cast<char*>(buffer), static_cast<size_t>(n));
      if (n < 0) break;
    }
    return got;
  }

  void Send(Transport& t, const std::string& text) {
    EXPECT_EQ(t.Write(reinterpret_cast<const uint8_t*>(text.data()), text.size()),
              static_cast<long>(text.size()));
  }
};

TEST_F(ScriptTransportTest, TypesOnlyAfterTheDoorSentTheText) {
  auto t = Make("expect login: \nsend sysop\\r\n");
  EXPECT_FALSE(t->DefaultTelnet());
  EXPECT_EQ(ReadTyped(*t, 50), "");
  Send(*t, "welcome\r\nlog");
  EXPECT_EQ(ReadTyped(*t, 50), "");
  int64_t sentAt = ClockMillis();
  Send(*t, "in: ");
  EXPECT_EQ(ReadTyped(*t, 400), "sysop\r");
  EXPECT_GE(ClockMillis(), sentAt + 6 * 50);
  // The script is over: the caller stays on the line and types nothing.
  EXPECT_TRUE(t->Connected());
  EXPECT_EQ(ReadTyped(*t, 50), "");
  Send(*t, "more output");
}

TEST_F(ScriptTransportTest, HangupEndsTheConnectionAfterTheKeysBeforeIt) {
  auto t = Make("send ab\nhangup\n");
  std::string got;
  uint8_t buffer[8];
  long n = 0;
  for (int i = 0; i < 200; ++i) {
    HostPump(5);
    n = t->Read(buffer, sizeof buffer);
    if (n > 0) got.append(reinterpret_cast<char*>(buffer), static_cast<size_t>(n));
    if (n < 0) break;
  }
  EXPECT_EQ(got, "ab");
  EXPECT_EQ(n, -1);
  EXPECT_FALSE(t->Connected());
  EXPECT_EQ(t->Write(reinterpret_cast<const uint8_t*>("x"), 1), -1);
}

TEST_F(ScriptTransportTest, TheDoorHangingUpEndsTheScript) {
  SetScriptStepBound(1);
  auto t = Make("expect never\nsend x\n");
  HostPump(5);
  t->Close();  // the modem's ATH
  // The expect would have failed the run after a second; the caller is gone.
  for (int i = 0; i < 1000; ++i) HostPump(5);
  SetScriptStepBound(120);
  uint8_t buffer[4];
  EXPECT_EQ(t->Read(buffer, sizeof buffer), -1);
  EXPECT_FALSE(t->Connected());
}

TEST_F(ScriptTransportTest, ItsDeadlinesLetTheClockJump) {
  auto t = Make("wait 30\nsend z\n");
  int64_t start = ClockMillis();
  uint8_t key = 0;
  for (int i = 0; i < 10000 && t->Read(&key, 1) == 0; ++i) HostPump(5);
  EXPECT_EQ(key, 'z');
  // 30 s of waiting in 5 ms idle steps, then the key exactly on its time.
  EXPECT_EQ(ClockMillis() - start, 30050);
  t.reset();
  // Gone with its transport: nothing of it is pumped any more.
  HostPump(5);
}

}  // namespace
