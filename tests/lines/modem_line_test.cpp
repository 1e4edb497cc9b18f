// The modem line over a socketpair: the escape and ATH on the virtual clock,
// telnet, utf8, capture and pacing at the line's edges, and every way a
// connection ends.
#include "platform/lines/edge/modem_line.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/dos/files.h"
#include "platform/lines/transports/line_transports.h"
#include "platform/lines/transports/script_transport.h"
#include "platform/pc/checkpoint.h"
#include "platform/pc/clock.h"
#include "platform/pc/machine_reset.h"
#include "platform/script/script.h"
#include "platform/script/script_runner.h"
#include "tests/lines/line_harness.h"

namespace {

constexpr uint8_t Dcd = 0x80;

struct ModemLineTest : ::testing::Test {
  void SetUp() override {
    ResetMachineForTests();
    UseVirtualClock(12 * 3600, 2026, 5, 1);
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
  }
  void TearDown() override {
    line.reset();
    if (fds[1] >= 0) close(fds[1]);
    if (!captureDir.empty()) std::filesystem::remove_all(captureDir);
    ResetMachineForTests();
  }
  // The line on fds[0]; the test is the caller on fds[1].
  ModemLine& Open(const std::string& flags = "raw") {
    LineSpec lineSpec;
    std::string error;
    EXPECT_TRUE(ParseLineSpec(
        "socket:" + std::to_string(fds[0]) + (flags.empty() ? "" : ",") + flags, lineSpec, error))
        << error;
    line = std::make_unique<ModemLine>(MakeSocketTransport(fds[0], error), lineSpec);
    EXPECT_TRUE(line->Open(error)) << error;
    line->Pump(false);
    return *line;
  }
  void Wait(int64_t ms) {
    ClockAdvance(ms);
    line->Pump(false);
  }
  // A capture file's path in a directory of its own, gone after the test.
  std::string CaptureFile() {
    char dir[] = "/tmp/qx_lines_XXXXXX";
    EXPECT_NE(mkdtemp(dir), nullptr);
    captureDir = dir;
    return captureDir + "/capture.bin";
  }
  static std::string FileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
  }
  int fds[2] = {-1, -1};
  std::unique_ptr<ModemLine> line;
  std::string captureDir;
};

TEST_F(ModemLineTest, EscapeAndAthHangUpAndAnswerZero) {
  ModemLine& m = Open();
  EXPECT_EQ(m.ModemInputs() & Dcd, Dcd);
  GiveToLine(m, m, "bye\r\n");
  Settle(m);
  Wait(2000);
  GiveToLine(m, m, "\x01\x01\x01");
  Wait(999);
  EXPECT_EQ(TakeFromLine(m, m, 2, 5), "");  // the guard after is still running
  EXPECT_EQ(m.NextDeadlineMs(), ClockMillis() + 1);
  Wait(1);
  EXPECT_EQ(TakeFromLine(m, m, 2, 5), "0\r");
  GiveToLine(m, m, "ATH\r");
  m.Pump(false);
  EXPECT_EQ(TakeFromLine(m, m, 2, 5), "0\r");
  EXPECT_EQ(m.ModemInputs() & Dcd, 0);
  // The caller got the text before the escape, then the end of the line.
  EXPECT_EQ(ReadPeer(fds[1], 100), "bye\r\n");
  char c;
  EXPECT_EQ(read(fds[1], &c, 1), 0);
}

TEST_F(ModemLineTest, AReplyGoesOutWholeWhenTheDoorWaits) {
  ModemLine& m = Open();
  AddHostAgent(&m);
  const std::string reply = "3\r\nSorry, you are wrong!\r\n\r\n" + std::string(400, 'q');
  ASSERT_TRUE(GiveToLine(m, m, reply));
  for (int i = 0; i < 50; ++i) HostPump(0);  // the door is still busy
  Wait(ModemLine::WriteDelayMs - 1);
  EXPECT_EQ(ReadPeer(fds[1]), "") << "written while the door was busy";
  HostPump(1);  // the door waits for the caller
  EXPECT_EQ(ReadPeer(fds[1]), reply);
  // A door that stays busy still sends its output within the bound.
  ASSERT_TRUE(GiveToLine(m, m, "busy"));
  Wait(ModemLine::WriteDelayMs);
  EXPECT_EQ(ReadPeer(fds[1]), "busy");
  // A door that turns to its files sends what it said first: the verdict
  // goes before the next question is read, not with the screen after it.
  SetHostSend(HostSendHeld);
  ASSERT_TRUE(GiveToLine(m, m, "You are right!"));
  HostPump(0);
  EXPECT_EQ(ReadPeer(fds[1]), "");
  uint32_t size = 0;
  DosFileSize(0xFFFF, size);
  EXPECT_EQ(ReadPeer(fds[1]), "You are right!");
  RemoveHostAgent(&m);
}

TEST_F(ModemLineTest, EscapeBytesInsideTextReachTheCaller) {
  ModemLine& m = Open();
  Wait(5000);
  std::string text =
      "A\x01\x01\x01"
      "B\x01\x01\x01\x01"
      "C";
  GiveToLine(m, m, text);
  Wait(1500);
  Settle(m);
  EXPECT_EQ(ReadPeer(fds[1], 100), text);
  EXPECT_EQ(m.ModemInputs() & Dcd, Dcd);
  EXPECT_TRUE(m.Modem.InDataMode());
}

TEST_F(ModemLineTest, CallerBytesWaitWhileInCommandMode) {
  ModemLine& m = Open();
  Wait(2000);
  GiveToLine(m, m, "\x01\x01\x01");
  Wait(1000);
  WritePeer(fds[1], "typed");
  EXPECT_EQ(TakeFromLine(m, m, 10, 20), "0\r");
  GiveToLine(m, m, "ATO\r");
  EXPECT_EQ(TakeFromLine(m, m, 7, 20), "1\rtyped");
}

TEST_F(ModemLineTest, TelnetAtTheEdge) {
  ModemLine& m = Open("");  // a socket speaks telnet unless told raw
  Settle(m);
  std::string offers = ReadPeer(fds[1], 100);
  EXPECT_EQ(offers, std::string("\xFF\xFB\x01\xFF\xFB\x03\xFF\xFB\x00\xFF\xFD\x00", 12));
  WritePeer(fds[1], std::string("a\xFF\xFF"
                                "b\r\n"
                                "c\r\0d\xFF\xFD\x18",
                                13));
  EXPECT_EQ(TakeFromLine(m, m, 7, 50),
            "a\xFF"
            "b\rc\rd");
  // The refusal went straight to the caller, past the modem.
  Settle(m);
  EXPECT_EQ(ReadPeer(fds[1], 100), "\xFF\xFC\x18");
  GiveToLine(m, m, "x\xFFy");
  Settle(m);
  EXPECT_EQ(ReadPeer(fds[1], 100), "x\xFF\xFFy");
}

TEST_F(ModemLineTest, Utf8AtTheEdge) {
  ModemLine& m = Open("raw,utf8");
  GiveToLine(m, m, "\xC9\xCD\xBB\x1B[1m\r\n");
  Settle(m);
  EXPECT_EQ(ReadPeer(fds[1], 100), "╔═╗\x1B[1m\r\n");
  // é (82h), then a character CP437 has none of, then one split across writes.
  WritePeer(fds[1], "\xC3\xA9\xE2\x82\xAC\xE2\x96");
  EXPECT_EQ(TakeFromLine(m, m, 2, 20), "\x82?");
  WritePeer(fds[1], "\x91x");
  EXPECT_EQ(TakeFromLine(m, m, 2, 20), "\xB0x");
}

TEST_F(ModemLineTest, CaptureHoldsWhatTheUartSentBeforeTheModem) {
  const std::string file = CaptureFile();
  {
    std::ofstream earlier(file);
    earlier << "earlier|";
  }
  ModemLine& m = Open("raw,capture=" + file);
  GiveToLine(m, m, "hello\xFF");
  Wait(1500);
  GiveToLine(m, m, "\x01\x01\x01");
  Wait(1500);
  GiveToLine(m, m, "ATH\r");
  m.Pump(false);
  line.reset();
  EXPECT_EQ(FileText(file),
            "earlier|hello\xFF\x01\x01\x01"
            "ATH\r");
}

// The capture holds every byte the UART sent, in order and once, whichever
// way each went: straight into the wire's queue, coded (telnet doubles
// FFh), through the modem (01h), across capture batches and wire batches,
// while the wire takes bytes; never the codings' own (telnet's offer).
TEST_F(ModemLineTest, CaptureHoldsEveryByteOnceWhicheverWayItWent) {
  const std::string file = CaptureFile();
  ModemLine& m = Open("capture=" + file);  // telnet, as a socket speaks
  std::string sent;
  for (int i = 0; i < 40000; ++i) {
    char c = static_cast<char>('a' + i % 26);
    if (i % 251 == 0) c = '\xFF';
    if (i % 997 == 0) c = '\x01';
    sent.push_back(c);
  }
  std::string wire;
  for (size_t given = 0; given < sent.size();) {
    if (m.CanSend()) m.Send(static_cast<uint8_t>(sent[given++]));
    if (given % 100 == 0) {
      m.Pump(given % 300 == 0);
      wire += ReadPeer(fds[1]);
    }
  }
  Settle(m);
  wire += ReadPeer(fds[1], 50);
  line.reset();
  const std::string captured = FileText(file);
  EXPECT_TRUE(captured == sent) << captured.size() << " bytes captured of " << sent.size();
  EXPECT_GT(wire.size(), sent.size());
}

// A scripted caller on a line pumped only as a busy door's machine pumps
// it: every few checkpoints with no allowance, the virtual clock moved by
// the door's 1-ms waits. The pumps that find the line and the script quiet
// pass them by, yet the capture file holds each byte after the first pump
// with nothing to move, the screen goes to the caller 20 ms after its
// first byte, the script answers it 50 ms later, and its key reaches the UART.
TEST_F(ModemLineTest, BusyPumpsThatPassAQuietLineByMissNothingItHasToDo) {
  const std::string file = CaptureFile();
  LineSpec lineSpec;
  std::string error;
  ASSERT_TRUE(
      ParseLineSpec("socket:" + std::to_string(fds[0]) + ",raw,capture=" + file, lineSpec, error))
      << error;
  std::vector<ScriptStep> steps;
  ASSERT_TRUE(ParseScriptText("expect Name? \nsend k\n", "caller.txt", steps, error)) << error;
  auto scripted = std::make_unique<ModemLine>(MakeScriptTransport(std::move(steps)), lineSpec);
  ASSERT_TRUE(scripted->Open(error)) << error;
  AddHostAgent(scripted.get());
  HostPump(0);
  const int64_t start = ClockMillis();
  const std::string screen = "Your Name? ";
  for (char c : screen) {
    ASSERT_TRUE(scripted->CanSend());
    scripted->Send(static_cast<uint8_t>(c));
    HostPump(0);
    HostPump(0);
  }
  EXPECT_EQ(FileText(file), screen);
  std::string got;
  int64_t gotAt = -1;
  for (int ms = 0; ms < 200 && got.empty(); ++ms) {
    ClockAdvance(1);
    for (int i = 0; i < 3; ++i) HostPump(0);
    uint8_t b;
    while (scripted->Receive(b)) got.push_back(static_cast<char>(b)), gotAt = ClockMillis();
  }
  EXPECT_EQ(got, "k");
  EXPECT_EQ(gotAt - start, ModemLine::WriteDelayMs + ScriptKeyGapMs);
  RemoveHostAgent(scripted.get());
  scripted.reset();
}

TEST_F(ModemLineTest, PaceFollowsTheDivisor) {
  const struct {
    const char* Flags;
    uint16_t Divisor;
    uint8_t Lcr;
    int64_t LeastMs, MostMs;
  } cases[] = {
      // The first byte goes at once, 99 byte times follow.
      {"raw,pace", 12, 0x03, 102, 105},  // 9600 baud 8N1, 10 bits: 1.04 ms a byte
      {"raw,pace", 48, 0x03, 411, 414},  // 2400 baud 8N1: 4.17 ms a byte
      {"raw,pace", 12, 0x1E, 112, 115},  // 9600 baud 7E2, 11 bits: 1.15 ms a byte
      {"raw,pace", 12, 0x00, 71, 74},    // 9600 baud 5N1, 7 bits: 0.73 ms a byte
      {"raw", 12, 0x03, 0, 0},           // unpaced: as fast as it goes
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.Flags) + " divisor " + std::to_string(c.Divisor) + " LCR " +
                 std::to_string(c.Lcr));
    ModemLine& m = Open(c.Flags);
    m.SetFraming(c.Divisor, c.Lcr);
    int64_t start = ClockMillis();
    for (int sent = 0; sent < 100;) {
      if (m.CanSend()) {
        m.Send('x');
        ++sent;
      } else {
        int64_t due = m.NextDeadlineMs();
        ASSERT_GT(due, ClockMillis());
        ClockAdvance(due - ClockMillis());
      }
      m.Pump(false);
    }
    int64_t spent = ClockMillis() - start;
    EXPECT_GE(spent, c.LeastMs);
    EXPECT_LE(spent, c.MostMs);
    Settle(m);
    EXPECT_EQ(ReadPeer(fds[1], 100).size(), 100u);
    line.reset();
    close(fds[1]);
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
  }
}

TEST_F(ModemLineTest, AMegabyteEachWayArrivesWhole) {
  ModemLine& m = Open();
  std::string burst;
  for (int i = 0; i < 1 << 20; ++i) burst.push_back(static_cast<char>((i * 7 + i / 251) & 0xFF));
  // Caller to door: the peer writes as fast as the socket takes it.
  size_t written = 0;
  std::string got;
  for (int round = 0; round < 100000 && got.size() < burst.size(); ++round) {
    if (written < burst.size()) {
      ssize_t n = send(fds[1], burst.data() + written, burst.size() - written, MSG_DONTWAIT);
      if (n > 0) written += static_cast<size_t>(n);
    }
    got += TakeFromLine(m, m, burst.size() - got.size(), 1);
  }
  EXPECT_EQ(got.size(), burst.size());
  EXPECT_TRUE(got == burst);
  // Door to caller: the UART sends while the peer reads.
  std::string seen;
  size_t sent = 0;
  for (int round = 0; round < 1000000 && seen.size() < burst.size(); ++round) {
    while (sent < burst.size() && m.CanSend()) m.Send(static_cast<uint8_t>(burst[sent++]));
    ClockAdvance(1);
    m.Pump(false);
    seen += ReadPeer(fds[1], 0);
  }
  EXPECT_EQ(seen.size(), burst.size());
  EXPECT_TRUE(seen == burst);
  EXPECT_EQ(m.ModemInputs() & Dcd, Dcd);
}

TEST_F(ModemLineTest, HalfCloseDropsCarrierAfterTheLastBytes) {
  ModemLine& m = Open();
  WritePeer(fds[1], "last words");
  shutdown(fds[1], SHUT_WR);
  Settle(m);
  EXPECT_EQ(m.ModemInputs() & Dcd, 0);
  EXPECT_EQ(TakeFromLine(m, m, 10, 5), "last words");
  // With nobody there, what the door still sends goes nowhere, at once.
  EXPECT_TRUE(GiveToLine(m, m, "anyone?", 1));
}

TEST_F(ModemLineTest, ResetAndFailedWriteDropCarrier) {
  ModemLine& m = Open();
  close(fds[1]);
  fds[1] = -1;
  GiveToLine(m, m, "into the void");
  Settle(m);
  EXPECT_EQ(m.ModemInputs() & Dcd, 0);
}

TEST_F(ModemLineTest, LastWordsDrainAtTheEnd) {
  int small = 4096;
  setsockopt(fds[0], SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
  ModemLine& m = Open();
  std::string words(60000, 'w');
  words += "goodbye";
  ASSERT_TRUE(GiveToLine(m, m, words, 1));
  std::string seen;
  std::thread reader([&] {
    char buffer[4096];
    ssize_t n;
    while ((n = read(fds[1], buffer, sizeof buffer)) > 0)
      seen.append(buffer, static_cast<size_t>(n));
  });
  line.reset();
  reader.join();
  EXPECT_EQ(seen.size(), words.size());
  EXPECT_TRUE(seen == words);
}

TEST_F(ModemLineTest, StalledReaderCountsAsLostCarrier) {
  ModemLine& m = Open();
  // The caller reads nothing: fill the socket and the line's buffer.
  int rounds = 0;
  while (m.CanSend() && ++rounds < 10000000) {
    m.Send('z');
    if (rounds % 4096 == 0) m.Pump(false);
  }
  ASSERT_FALSE(m.CanSend());
  m.Pump(false);
  Wait(59000);
  EXPECT_EQ(m.ModemInputs() & Dcd, Dcd);
  EXPECT_FALSE(m.CanSend());
  Wait(999);
  EXPECT_EQ(m.ModemInputs() & Dcd, Dcd);
  Wait(1);
  EXPECT_EQ(m.ModemInputs() & Dcd, 0);
  EXPECT_EQ(m.DropCause(), "the caller took no output for 60 s (the stall bound)");
  EXPECT_TRUE(m.CanSend());
}

TEST_F(ModemLineTest, StallTimeIsASetting) {
  ModemLine& m = Open("raw,stall=5");
  int rounds = 0;
  while (m.CanSend() && ++rounds < 10000000) {
    m.Send('z');
    if (rounds % 4096 == 0) m.Pump(false);
  }
  m.Pump(false);
  Wait(4999);
  EXPECT_EQ(m.ModemInputs() & Dcd, Dcd);
  Wait(1);
  EXPECT_EQ(m.ModemInputs() & Dcd, 0);
}

// A caller who reads slowly but never stops: each second takes a little of
// the output, which the door fills again at once. Every byte taken starts
// the stall's wait afresh, so the line is never given up.
TEST_F(ModemLineTest, ASlowButSteadyReaderIsNeverGivenUp) {
  ModemLine& m = Open("raw,stall=5");
  // The socket full first, so that the line's output stands full too.
  for (int rounds = 0; rounds < 1000 && m.CanSend(); ++rounds) {
    GiveToLine(m, m, std::string(4096, 'z'), 1);
    m.Pump(false);
  }
  ASSERT_FALSE(m.CanSend());
  for (int second = 0; second < 20; ++second) {
    SCOPED_TRACE(second);
    int rounds = 0;
    while (m.CanSend() && ++rounds < 10000000) m.Send('z');
    m.Pump(false);
    ASSERT_EQ(m.ModemInputs() & Dcd, Dcd);
    ClockAdvance(1000);
    char taken[32768];
    ASSERT_GT(read(fds[1], taken, sizeof taken), 0);
    // The machine is about to wait: the line writes what the reader made room for.
    std::vector<pollfd> pollFds;
    m.AddPollFds(pollFds);
  }
}

}  // namespace
