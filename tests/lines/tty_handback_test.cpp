// A tty line hands its device back as it found it: the termios a BBS left
// on the device (flags, speeds, control characters) is on it again after
// the line shuts, whichever way the run ended.
#include <gtest/gtest.h>
#include <signal.h>
#include <termios.h>

#include <chrono>
#include <cstring>
#include <thread>

#include "platform/lines/edge/line_tty.h"
#include "platform/pc/clock.h"
#include "platform/pc/machine_reset.h"
#include "tests/lines/line_harness.h"
#include "tests/lines/pty.h"
#include "tests/support/door_file.h"
#include "tests/support/node_dir.h"
#include "tests/support/read_until.h"

namespace {

// The slave end held open as a BBS keeps it: canonical, echo, CR LF output,
// hang-up on carrier loss, its own rate and interrupt character.
struct BbsDevice {
  BbsDevice() {
    Fd = open(Pty.Name.c_str(), O_RDWR | O_NOCTTY);
    if (Fd < 0) return;
    termios t;
    tcgetattr(Fd, &t);
    t.c_iflag |= ICRNL | IXON;
    t.c_oflag |= OPOST | ONLCR;
    t.c_lflag |= ICANON | ECHO | ISIG;
    t.c_cflag = (t.c_cflag & ~CLOCAL) | HUPCL | CREAD;
    t.c_cc[VINTR] = 0x05;
    t.c_cc[VMIN] = 3;
    cfsetispeed(&t, B2400);
    cfsetospeed(&t, B2400);
    tcsetattr(Fd, TCSANOW, &t);
    tcgetattr(Fd, &Found);
  }
  ~BbsDevice() {
    if (Fd >= 0) close(Fd);
  }
  // The device's termios now is the one the BBS left on it.
  bool AsFound() const {
    termios t;
    if (tcgetattr(Fd, &t) != 0) return false;
    return t.c_iflag == Found.c_iflag && t.c_oflag == Found.c_oflag && t.c_cflag == Found.c_cflag &&
           t.c_lflag == Found.c_lflag && cfgetispeed(&t) == cfgetispeed(&Found) &&
           cfgetospeed(&t) == cfgetospeed(&Found) &&
           std::memcmp(t.c_cc, Found.c_cc, sizeof t.c_cc) == 0;
  }
  struct Pty Pty;
  int Fd = -1;
  termios Found{};
};

struct TtyHandbackTest : ::testing::Test {
  void SetUp() override {
    ResetMachineForTests();
    UseVirtualClock(12 * 3600, 2026, 5, 1);
  }
  void TearDown() override { ResetMachineForTests(); }
};

TEST_F(TtyHandbackTest, LineShutAfterTheDoorsRateOrAStall) {
  for (bool stalled : {false, true}) {
    SCOPED_TRACE(stalled ? "caller stopped reading" : "line shut");
    BbsDevice bbs;
    ASSERT_GE(bbs.Fd, 0);
    LineSpec lineSpec;
    std::string error;
    ASSERT_TRUE(ParseLineSpec("tty:" + bbs.Pty.Name + ",stall=1", lineSpec, error)) << error;
    auto line = std::make_unique<TtyLine>(lineSpec);
    ASSERT_TRUE(line->Open(error)) << error;
    line->SetFraming(12, 0x03);
    termios during;
    tcgetattr(bbs.Fd, &during);
    EXPECT_FALSE(during.c_lflag & (ICANON | ECHO));
    EXPECT_TRUE(during.c_cflag & CLOCAL);
    EXPECT_EQ(cfgetospeed(&during), B9600);
    if (stalled) {
      // Nobody reads the master: the line fills at its rate, then counts
      // as hung up.
      for (int ms = 0; ms < 100000 && (line->ModemInputs() & 0x80); ++ms) {
        if (line->CanSend()) line->Send('z');
        ClockAdvance(1);
        line->Pump(false);
      }
      ASSERT_EQ(line->ModemInputs() & 0x80, 0);
    } else {
      GiveToLine(*line, *line, "bye\r\n");
      Settle(*line);
    }
    line.reset();
    EXPECT_TRUE(bbs.AsFound());
  }
}

void AfterPrompt() {
  // The door discards typed-ahead keys once its prompt is out.
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
}

enum class End { Normal, Signal, ScriptFault, StartFault };

TEST(TtyHandback, RealDoorPutsTheDeviceBackAtEveryEnd) {
  const struct {
    const char* Name;
    End How;
    int Code;
  } cases[] = {
      {"the caller quits", End::Normal, 0},
      {"SIGTERM at the colour question", End::Signal, 143},
      {"a keyboard script step waits too long", End::ScriptFault, 125},
      {"another line fails to open", End::StartFault, 125},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    BbsDevice bbs;
    ASSERT_GE(bbs.Fd, 0);
    NodeDir node;
    DoorFileFields fields;
    fields.Ansi = "FALSE";
    node.Write("MVDOORS.DAT", RemoteDoorFile(fields));
    std::vector<std::string> args = {"--console=none", "--seed=5", "--com1=tty:" + bbs.Pty.Name};
    if (c.How == End::ScriptFault) {
      node.Write("keys.txt", "expect nothing the door shows\n");
      args.insert(args.end(), {"--keys=keys.txt", "--script-timeout=1"});
    }
    if (c.How == End::StartFault) args.push_back("--com2=tty:" + node.File("no-such-device"));
    pid_t pid = StartQuorix(node, args);
    std::string seen;
    if (c.How == End::Normal || c.How == End::Signal) {
      ASSERT_TRUE(ReadUntil(bbs.Pty.Master, seen, "[y/n]", 0, 30)) << seen;
    }
    if (c.How == End::Normal) {
      AfterPrompt();
      WritePeer(bbs.Pty.Master, "n");
      ASSERT_TRUE(ReadUntil(bbs.Pty.Master, seen, "Enter Answer", seen.size(), 30)) << seen;
      AfterPrompt();
      WritePeer(bbs.Pty.Master, "q");
    }
    if (c.How == End::Signal) kill(pid, SIGTERM);
    EXPECT_EQ(WaitChild(pid, 60), c.Code) << node.Read(".stderr");
    EXPECT_TRUE(bbs.AsFound());
  }
}

}  // namespace
