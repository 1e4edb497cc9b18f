// TCP lines with real peers: Debian's telnet client in tmux calling a
// listen line, a connect line calling out, and the one-caller rule.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>

#include "platform/lines/edge/modem_line.h"
#include "platform/lines/transports/line_transports.h"
#include "platform/pc/clock.h"
#include "platform/pc/machine_reset.h"
#include "tests/lines/line_harness.h"
#include "tests/support/files.h"
#include "tests/support/node_dir.h"
#include "tests/support/temp_dir.h"

namespace {

constexpr uint8_t Dcd = 0x80;

// Pumps with real waits until done, at most about ten seconds.
bool PumpUntil(ModemLine& line, const std::function<bool()>& done) {
  for (int i = 0; i < 2000; ++i) {
    line.Pump(false);
    if (done()) return true;
    std::vector<pollfd> fds;
    line.AddPollFds(fds);
    poll(fds.data(), fds.size(), 5);
  }
  return done();
}

struct TcpLinesTest : ::testing::Test {
  // The virtual clock keeps guard times out of real time; the peers are real.
  void SetUp() override {
    ResetMachineForTests();
    UseVirtualClock(0, 2026, 5, 1);
  }
  void TearDown() override { ResetMachineForTests(); }
};

TEST_F(TcpLinesTest, TelnetClientInTmuxTalksToAListenLine) {
  int port = 0;
  std::string error;
  LineSpec lineSpec;
  ASSERT_TRUE(ParseLineSpec("listen:1", lineSpec, error));
  auto transport = MakeListenTransport("127.0.0.1", 0, error, &port);
  ASSERT_TRUE(transport) << error;
  ModemLine line(std::move(transport), lineSpec);
  line.Pump(false);
  EXPECT_EQ(line.ModemInputs() & Dcd, 0);  // no caller yet

  // The shell stays after telnet ends, so that its last words can be read.
  TempDir dir;
  Tmux tmux("telnet 127.0.0.1 " + std::to_string(port) + "; sleep 60", dir.Root);
  ASSERT_TRUE(PumpUntil(line, [&] { return (line.ModemInputs() & Dcd) != 0; }));
  GiveToLine(line, line, "Welcome to the door\r\nA 255: \xFF.\r\n");
  ASSERT_TRUE(PumpUntil(line, [&] { return tmux.Capture().find("Welcome") != std::string::npos; }));

  // Character mode after WILL ECHO and SGA: a key comes alone, Enter as one CR.
  tmux.SendKeys({"x"});
  std::string got;
  auto take = [&](size_t want) {
    return PumpUntil(line, [&] {
      uint8_t b;
      while (got.size() < want && line.Receive(b)) got.push_back(static_cast<char>(b));
      return got.size() >= want;
    });
  };
  ASSERT_TRUE(take(1));
  EXPECT_EQ(got, "x");
  tmux.SendKeys({"Enter"});
  tmux.SendKeys({"y"});
  ASSERT_TRUE(take(3));
  EXPECT_EQ(got, "x\ry");
  // The door hangs up the way its driver does: guard, escape, guard, ATH.
  ClockAdvance(2000);
  GiveToLine(line, line, "\x01\x01\x01");
  ClockAdvance(1000);
  got.clear();
  ASSERT_TRUE(take(2));
  EXPECT_EQ(got, "0\r");
  GiveToLine(line, line, "ATH\r");
  got.clear();
  ASSERT_TRUE(take(2));
  EXPECT_EQ(got, "0\r");
  EXPECT_EQ(line.ModemInputs() & Dcd, 0);
  EXPECT_TRUE(PumpUntil(line, [&] {
    return tmux.Capture().find("Connection closed by foreign host") != std::string::npos;
  }));
  std::string screen = tmux.Capture();
  EXPECT_NE(screen.find("A 255: "), std::string::npos) << screen;
  EXPECT_EQ(screen.find("\x01"), std::string::npos);
}

// A plain client socket connected to 127.0.0.1:port.
int Dial(int port) {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

// A socket listening on a free port of 127.0.0.1, the port in port.
int Listening(int& port) {
  int server = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof a;
  if (bind(server, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(server, 1) != 0 ||
      getsockname(server, reinterpret_cast<sockaddr*>(&a), &length) != 0) {
    close(server);
    return -1;
  }
  port = ntohs(a.sin_port);
  return server;
}

TEST_F(TcpLinesTest, ListenTakesOneCallerThenStopsListening) {
  int port = 0;
  std::string error;
  LineSpec lineSpec;
  ASSERT_TRUE(ParseLineSpec("listen:1,raw", lineSpec, error));
  ModemLine line(MakeListenTransport("127.0.0.1", 0, error, &port), lineSpec);
  int first = Dial(port);
  ASSERT_GE(first, 0);
  ASSERT_TRUE(PumpUntil(line, [&] { return (line.ModemInputs() & Dcd) != 0; }));
  EXPECT_EQ(Dial(port), -1);
  WritePeer(first, "hi");
  std::string got;
  ASSERT_TRUE(PumpUntil(line, [&] {
    uint8_t b;
    while (got.size() < 64 && line.Receive(b)) got.push_back(static_cast<char>(b));
    return got.size() >= 2;
  }));
  EXPECT_EQ(got, "hi");
  close(first);
}

TEST_F(TcpLinesTest, ConnectLineCallsOutAndSeesTheResetOfItsPeer) {
  int port = 0;
  int server = Listening(port);
  ASSERT_GE(server, 0);

  std::string error;
  LineSpec lineSpec;
  ASSERT_TRUE(ParseLineSpec("connect:127.0.0.1:" + std::to_string(port), lineSpec, error));
  auto transport = MakeConnectTransport("127.0.0.1", port, error);
  ASSERT_TRUE(transport) << error;
  ModemLine line(std::move(transport), lineSpec);
  int peer = accept(server, nullptr, nullptr);
  ASSERT_GE(peer, 0);
  line.Pump(false);
  EXPECT_EQ(line.ModemInputs() & Dcd, Dcd);
  GiveToLine(line, line, "x");
  std::string seen;
  ASSERT_TRUE(PumpUntil(line, [&] {
    seen += ReadPeer(peer);
    return seen.find('x') != std::string::npos;
  }));
  // The telnet offers come first on a network line.
  EXPECT_EQ(seen.substr(0, 3), "\xFF\xFB\x01");
  // A reset, not a polite close.
  linger hard{1, 0};
  setsockopt(peer, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
  close(peer);
  EXPECT_TRUE(PumpUntil(line, [&] { return (line.ModemInputs() & Dcd) == 0; }));
  close(server);
}

// A BBS hands its caller's socket over as it is, Nagle's rule on: the door
// turns it off, or a reply written in two parts would wait for the caller's
// delayed acknowledgement of the first (40 ms on Linux).
TEST_F(TcpLinesTest, AHandedOverSocketSendsSmallWritesAtOnce) {
  int port = 0;
  int server = Listening(port);
  ASSERT_GE(server, 0);
  int caller = Dial(port);
  int handedOver = accept(server, nullptr, nullptr);
  ASSERT_GE(handedOver, 0);
  auto noDelay = [&] {
    int on = 0;
    socklen_t size = sizeof on;
    getsockopt(handedOver, IPPROTO_TCP, TCP_NODELAY, &on, &size);
    return on;
  };
  ASSERT_EQ(noDelay(), 0);
  std::string error;
  auto transport = MakeSocketTransport(handedOver, error);
  ASSERT_TRUE(transport) << error;
  EXPECT_EQ(noDelay(), 1);
  transport.reset();
  close(caller);
  close(server);
}

}  // namespace
