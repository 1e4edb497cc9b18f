// The sysop's hang-up (Shift+F9) of a caller on a tty line, the whole door
// as a sysop runs it: the line lets the UART run ahead of the wire and the
// door sleeps while the kernel's queue drains, yet a modem reading the
// wire at the line's rate hears a guard time's second of silence before
// the escape 01h 01h 01h, and then the door's ATH.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "tests/lines/pty.h"
#include "tests/support/door_file.h"
#include "tests/support/modem_on_the_wire.h"
#include "tests/support/node_dir.h"

namespace {

using Clock = std::chrono::steady_clock;

TEST(TtyHangUp, SysopsHangUpLeavesTheModemItsGuardTime) {
  for (int baud : {2400, 38400}) {
    SCOPED_TRACE(std::to_string(baud) + " baud");
    Pty pty;
    ASSERT_FALSE(pty.Name.empty());
    // The door inherits neither end: the modem's close is a hang-up.
    fcntl(pty.Master, F_SETFD, FD_CLOEXEC);
    // Held open here, so that the pty stands before the door opens it.
    int slave = open(pty.Name.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(slave, 0);
    NodeDir node;
    DoorFileFields fields;
    fields.Ansi = "FALSE";
    fields.Rate = fields.PortRate = std::to_string(baud);
    node.Write("MVDOORS.DAT", RemoteDoorFile(fields));
    // Each key a second after its prompt, once the door has all of it out.
    node.Write("keys.txt",
               "expect [y/n]\nwait 1\nsend n\nexpect MORVANE]?\nwait 1\nkey shift-f9\n");
    pid_t pid = StartQuorix(
        node, {"--console=none", "--seed=5", "--keys=keys.txt", "--com1=tty:" + pty.Name});
    double silence = -1;
    {
      ModemOnTheWire modem(pty.Master, baud);
      const auto deadline = Clock::now() + std::chrono::seconds(40);
      while (!modem.HeardAth() && Clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      EXPECT_TRUE(modem.HeardAth()) << modem.Text();
      silence = modem.SilenceBeforeEscape();
    }
    // The modem hangs up: the carrier goes and the door ends.
    pty.CloseMaster();
    std::printf("silence before the escape at %d baud: %.3f s\n", baud, silence);
    EXPECT_GE(silence, 1.0 - 20.0 / baud);
    EXPECT_EQ(WaitChild(pid, 30), 0) << node.Read(".stderr");
    close(slave);
  }
}

}  // namespace
