// COM lines as the machine options attach them: the syntax, the messages
// for lines that cannot open, and a socket line driven through the 8250's
// registers.
#include "platform/lines/registry/com_lines.h"

#include <fcntl.h>

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <csignal>
#include <cstdlib>
#include <functional>

#include "platform/host/caller_wait.h"
#include "platform/host/core/host_pump.h"
#include "platform/host/core/machine_stop.h"
#include "platform/host/core/signals.h"
#include "platform/host/line_kinds.h"
#include "platform/pc/checkpoint.h"
#include "platform/pc/clock.h"
#include "platform/pc/io_bus.h"
#include "platform/pc/machine_reset.h"
#include "tests/lines/line_harness.h"

namespace {

TEST(ComLineSpec, Syntax) {
  const struct {
    const char* Line;
    const char* Error;  // nullptr: accepted
  } cases[] = {
      {"listen:23", nullptr},
      {"listen:0.0.0.0:2323,telnet", nullptr},
      {"listen:[::1]:23", nullptr},
      {"connect:bbs.example:23,raw,utf8", nullptr},
      {"socket:3", nullptr},
      {"stdio", nullptr},
      {"stdio,telnet,utf8,capture=/tmp/x.cap,pace,stall=5", nullptr},
      {"tty:/dev/ttyS0,capture=c.bin", nullptr},
      {"script:caller.txt", nullptr},
      {"", "empty line (listen, connect, socket, stdio, tty or script)"},
      {"modem:1", "unknown line kind \"modem\" (listen, connect, socket, stdio, tty or script)"},
      {"listen:", "listen needs an argument (listen:[HOST:]PORT)"},
      {"listen:70000", "bad port \"70000\" (1 to 65535)"},
      {"listen:0", "bad port \"0\" (1 to 65535)"},
      {"listen:abc", "bad port \"abc\" (1 to 65535)"},
      {"listen:::1:23", "bad address \"::1:23\" (write an IPv6 host as [HOST])"},
      {"connect:23", "bad address \"23\" (want HOST:PORT)"},
      {"connect::23", "bad address \":23\" (no host)"},
      {"socket:x", "bad socket descriptor \"x\""},
      {"stdio:1", "stdio takes no argument"},
      {"tty:/dev/ttyS0,telnet", "a tty line takes only capture=FILE and stall=SECONDS"},
      {"stdio,telnet,raw", "telnet and raw both given"},
      {"stdio,fast",
       "unknown line flag \"fast\" (telnet, raw, utf8, capture=FILE, pace, stall=SECONDS)"},
      {"stdio,capture=", "capture= needs a file name"},
      {"stdio,stall=0", "bad stall time \"0\" (1 to 86400 seconds)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Line);
    std::string error;
    EXPECT_EQ(CheckComLineSpec(c.Line, error), c.Error == nullptr);
    if (c.Error) {
      EXPECT_EQ(error, c.Error);
    }
  }
}

struct ComLinesTest : ::testing::Test {
  void SetUp() override {
    ResetMachineForTests();
    SetHostPump(HostPump);
    RegisterLineTransports();
  }
  void TearDown() override {
    DetachComLines();
    ResetMachineForTests();
  }
};

// A local port nobody listens on, and one held bound and listening.
int ClosedPort() {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t length = sizeof a;
  getsockname(fd, reinterpret_cast<sockaddr*>(&a), &length);
  close(fd);
  return ntohs(a.sin_port);
}

int HeldPort(int& fd) {
  fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  listen(fd, 1);
  socklen_t length = sizeof a;
  getsockname(fd, reinterpret_cast<sockaddr*>(&a), &length);
  return ntohs(a.sin_port);
}

TEST_F(ComLinesTest, LinesThatCannotOpenSayWhy) {
  int held = -1;
  std::string heldPort = std::to_string(HeldPort(held));
  std::string closedPort = std::to_string(ClosedPort());
  int pipeFds[2];
  ASSERT_EQ(pipe(pipeFds), 0);
  std::string pipeFd = std::to_string(pipeFds[0]);
  const struct {
    int Com;
    std::string Line;
    std::string Error;
  } cases[] = {
      {2, "tty:/nonexistent/ttyS9", "--com2: /nonexistent/ttyS9: No such file or directory"},
      {2, "tty:/dev/null", "--com2: /dev/null: not a tty"},
      {1, "listen:" + heldPort,
       "--com1: cannot listen on 127.0.0.1:" + heldPort + ": Address already in use"},
      {4, "connect:127.0.0.1:" + closedPort,
       "--com4: cannot connect to 127.0.0.1:" + closedPort + ": Connection refused"},
      {3, "socket:" + pipeFd, "--com3: socket " + pipeFd + ": not a socket"},
      {3, "socket:999999", "--com3: socket 999999: Bad file descriptor"},
      {1, "stdio,capture=/nonexistent/dir/x.cap",
       "--com1: cannot open capture file /nonexistent/dir/x.cap: No such file or directory"},
      {1, "modem:1",
       "--com1: unknown line kind \"modem\" (listen, connect, socket, stdio, tty or script)"},
      {5, "stdio", "--com5: no such COM port (1 to 4)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Line);
    std::string error;
    EXPECT_FALSE(AttachComLine(c.Com, c.Line, error));
    EXPECT_EQ(error, c.Error);
    if (c.Com <= 4) {
      EXPECT_EQ(UartAtCom(c.Com), nullptr);
    }
  }
  close(held);
  close(pipeFds[0]);
  close(pipeFds[1]);
}

// Register-level access to COM1, with the virtual clock moving a
// millisecond every so many checkpoints, as a waiting driver would make it.
constexpr uint16_t Com1 = 0x3F8;
uint8_t Lsr() {
  return PortIn(Com1 + 5);
}

bool WaitFor(const std::function<bool()>& done, int rounds = 20000) {
  for (int i = 0; i < rounds; ++i) {
    if (done()) return true;
    Checkpoint();
    if (i % 64 == 0) ClockAdvance(1);
  }
  return done();
}

TEST_F(ComLinesTest, SocketLineThroughTheUartRegisters) {
  UseVirtualClock(0, 2026, 5, 1);
  int fds[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
  std::string error;
  ASSERT_TRUE(AttachComLine(1, "socket:" + std::to_string(fds[0]) + ",raw", error)) << error;
  ASSERT_NE(UartAtCom(1), nullptr);
  PortOut(Com1 + 3, 0x80);  // 9600 baud, 8N1
  PortOut(Com1 + 0, 12);
  PortOut(Com1 + 1, 0);
  PortOut(Com1 + 3, 0x03);
  PortOut(Com1 + 4, 0x0B);
  EXPECT_TRUE(WaitFor([] { return (PortIn(Com1 + 6) & 0x80) != 0; }));

  for (char c : std::string("HELLO\r\n")) {
    ASSERT_TRUE(WaitFor([] { return (Lsr() & 0x20) != 0; }));
    PortOut(Com1, static_cast<uint8_t>(c));
  }
  std::string seen;
  EXPECT_TRUE(WaitFor([&] {
    seen += ReadPeer(fds[1]);
    return seen.size() >= 7;
  }));
  EXPECT_EQ(seen, "HELLO\r\n");

  WritePeer(fds[1], "ok");
  std::string got;
  EXPECT_TRUE(WaitFor([&] {
    if (Lsr() & 0x01) got.push_back(static_cast<char>(PortIn(Com1)));
    return got.size() >= 2;
  }));
  EXPECT_EQ(got, "ok");

  close(fds[1]);
  uint8_t msr = 0;
  EXPECT_TRUE(WaitFor([&] {
    msr = PortIn(Com1 + 6);
    return (msr & 0x80) == 0;
  }));
  EXPECT_EQ(msr & 0x08, 0x08);  // the carrier's delta bit
}

TEST_F(ComLinesTest, ListenLineHasNoCarrierUntilItsCallerComes) {
  std::string port = std::to_string(ClosedPort());
  std::string error;
  ASSERT_TRUE(AttachComLine(2, "listen:" + port, error)) << error;
  HostPump(0);
  EXPECT_FALSE(ComLineHasCarrier(2));
  // The connection completes in the listen backlog before anyone accepts.
  int caller = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(std::stoi(port)));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(connect(caller, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  WaitForLineCallers();
  EXPECT_TRUE(ComLineHasCarrier(2));
  close(caller);
}

// A hang-up signal on a line that is not stdio ends the run (129) while
// the caller is there; once every line has ended it ends nothing, so the
// door's own end (carrier lost, the time-out run's hang-up) stays the one
// logged.
TEST_F(ComLinesTest, AHangUpAfterEveryLineEndedLeavesTheDoorsOwnEnd) {
  int fds[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
  std::string error;
  ASSERT_TRUE(AttachComLine(1, "socket:" + std::to_string(fds[0]) + ",raw", error)) << error;
  auto hangUpThenStop = [] {
    InstallSignalHandlers();
    SetLinesEndedTest(ComLinesAllEnded);
    raise(SIGHUP);
    ActOnNotedSignals();
    CarryOutMachineStop();
    std::_Exit(0);
  };
  EXPECT_FALSE(ComLinesAllEnded());
  EXPECT_EXIT(hangUpThenStop(), ::testing::ExitedWithCode(SignalExitBase + SIGHUP), "");
  close(fds[1]);
  for (int i = 0; i < 200 && ComLineHasCarrier(1); ++i) HostPump(5);
  EXPECT_TRUE(ComLinesAllEnded());
  EXPECT_EXIT(hangUpThenStop(), ::testing::ExitedWithCode(0), "");
}

}  // namespace
