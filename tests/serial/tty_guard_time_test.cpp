// The hang-up's guard time on a real wire: the door on a tty line, a pty
// whose far side takes bytes at the line's rate as a modem would, and the
// silence it hears before the escape 01h 01h 01h, at 300 to 38400 baud.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "base/door_state.h"
#include "flow/door_information.h"
#include "platform/host/core/host_pump.h"
#include "platform/lines/registry/com_lines.h"
#include "platform/pc/checkpoint.h"
#include "platform/pc/machine_reset.h"
#include "serial/carrier.h"
#include "serial/interrupt_service.h"
#include "serial/port_table.h"

namespace {

using Clock = std::chrono::steady_clock;

// The modem's side of the wire: takes bytes at the line's rate, notes when
// each came, answers the escape with "0" and hangs up on "ATH" by closing
// the pty. A reader put off by a busy machine catches up by at most 50 ms'
// worth of bytes, as the wire would have carried them meanwhile.
struct WireModem {
  WireModem(int master, int baud) : Master(master), BytesPerSecond(baud / 10.0) {
    Thread = std::thread([this] { Run(); });
  }
  ~WireModem() {
    Stop = true;
    Thread.join();
    if (Master >= 0) close(Master);
  }
  void Run() {
    double credit = 0;
    auto last = Clock::now();
    while (!Stop && Master >= 0) {
      auto now = Clock::now();
      double most = std::max(2.0, BytesPerSecond / 20);
      credit = std::min(
          most, credit + std::chrono::duration<double>(now - last).count() * BytesPerSecond);
      last = now;
      if (credit < 1) {
        std::this_thread::sleep_for(std::chrono::microseconds(200));
        continue;
      }
      pollfd p{Master, POLLIN, 0};
      if (poll(&p, 1, 1) <= 0) continue;
      char c;
      if (read(Master, &c, 1) != 1) return;
      credit -= 1;
      Heard.push_back(c);
      When.push_back(now);
      if (Heard.size() >= 3 && Heard.compare(Heard.size() - 3, 3, "\x01\x01\x01") == 0)
        (void)!write(Master, "0\r", 2);
      if (Heard.size() >= 4 && Heard.compare(Heard.size() - 4, 4, "ATH\r") == 0) {
        close(Master);
        Master = -1;
      }
    }
  }
  // Seconds of silence on the wire before the escape's first byte; -1 when
  // no escape came.
  double SilenceBeforeEscape() const {
    size_t at = Heard.find("\x01\x01\x01");
    if (at == std::string::npos || at == 0) return -1;
    return std::chrono::duration<double>(When[at] - When[at - 1]).count();
  }

  int Master;
  double BytesPerSecond;
  std::atomic<bool> Stop{false};
  std::string Heard;
  std::vector<Clock::time_point> When;
  std::thread Thread;
};

struct TtyGuardTime : ::testing::TestWithParam<int> {
  void SetUp() override {
    ResetMachineForTests();
    SetHostPump(HostPump);
  }
  void TearDown() override {
    ClosePortsAtExit();
    DetachComLines();
    ResetMachineForTests();
  }
};

TEST_P(TtyGuardTime, SilenceBeforeTheEscapeOnTheWireIsAGuardTime) {
  const int baud = GetParam();
  int master = posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(grantpt(master), 0);
  ASSERT_EQ(unlockpt(master), 0);
  std::string error;
  ASSERT_TRUE(AttachComLine(1, std::string("tty:") + ptsname(master), error)) << error;
  DoorState = DoorStateRecord{};
  DoorState.IsRemote = true;
  DoorState.ComPort = 1;
  ASSERT_TRUE(OpenCallerPort(1, baud));
  WireModem modem(master, baud);

  // A second and a half of the door's text at the line's rate, then the
  // hang-up, as after the last question.
  int length = baud * 3 / 20;
  const auto deadline = Clock::now() + std::chrono::seconds(30);
  for (int i = 0; i < length; ++i) {
    while (!PutByte(1, static_cast<uint8_t>('a' + i % 26))) {
      ASSERT_LT(Clock::now(), deadline) << "the ring never took byte " << i;
    }
  }
  HangUp();
  double silence = modem.SilenceBeforeEscape();
  std::printf("silence before the escape at %d baud: %.3f s\n", baud, silence);
  ASSERT_GE(silence, 0) << "no escape reached the wire: " << modem.Heard.substr(0, 80);
  EXPECT_EQ(modem.Heard.substr(0, static_cast<size_t>(length)).find('\x01'), std::string::npos);
  // The door waits 2 s by whole seconds of the clock, so between one and
  // two seconds, after its ring has emptied: the last byte is then in the
  // UART and the one before it on the wire.
  double twoCharacters = 20.0 / baud;
  EXPECT_GE(silence, 1.0 - twoCharacters) << modem.Heard.size() << " bytes heard";
  EXPECT_NE(modem.Heard.find("ATH\r"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Rates, TtyGuardTime, ::testing::Values(300, 1200, 2400, 9600, 38400),
                         [](const auto& info) { return std::to_string(info.param) + "Baud"; });

}  // namespace
