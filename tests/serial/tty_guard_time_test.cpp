// The hang-up's guard time on a real wire: the door on a tty line, a pty
// whose far side takes bytes at the line's rate as a modem would, and the
// silence it hears before the escape 01h 01h 01h, at 300 to 38400 baud.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "base/door_state.h"
#include "flow/door_information.h"
#include "platform/host/core/host_pump.h"
#include "platform/lines/registry/com_lines.h"
#include "platform/pc/checkpoint.h"
#include "platform/pc/machine_reset.h"
#include "serial/carrier.h"
#include "serial/interrupt_service.h"
#include "serial/port_table.h"
#include "tests/support/modem_on_the_wire.h"

namespace {

using Clock = std::chrono::steady_clock;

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
  // The modem hangs up on ATH: it closes master.
  ModemOnTheWire modem(master, baud, true);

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
  ASSERT_GE(silence, 0) << "no escape reached the wire: " << modem.Text().substr(0, 80);
  const std::string heard = modem.Text();
  EXPECT_EQ(heard.substr(0, static_cast<size_t>(length)).find('\x01'), std::string::npos);
  // The door waits 2 s by whole seconds of the clock, so between one and
  // two seconds, after its ring has emptied: the last byte is then in the
  // UART and the one before it on the wire.
  double twoCharacters = 20.0 / baud;
  EXPECT_GE(silence, 1.0 - twoCharacters) << heard.size() << " bytes heard";
  EXPECT_TRUE(modem.HeardAth());
}

INSTANTIATE_TEST_SUITE_P(Rates, TtyGuardTime, ::testing::Values(300, 1200, 2400, 9600, 38400),
                         [](const auto& info) { return std::to_string(info.param) + "Baud"; });

}  // namespace
