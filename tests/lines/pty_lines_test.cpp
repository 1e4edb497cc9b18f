// stdio and tty lines over a real pty: raw mode and its restoring, bytes
// both ways, framing into termios, and the carrier when the far side goes.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "platform/host/core/signals.h"
#include "platform/lines/edge/line_tty.h"
#include "platform/lines/edge/modem_line.h"
#include "platform/lines/transports/line_transports.h"
#include "platform/pc/clock.h"
#include "platform/pc/machine_reset.h"
#include "tests/lines/line_harness.h"
#include "tests/lines/pty.h"

namespace {

constexpr uint8_t Dcd = 0x80;

struct PtyLinesTest : ::testing::Test {
  void SetUp() override {
    ResetMachineForTests();
    ClearHangupSignal();
  }
  void TearDown() override {
    ClearHangupSignal();
    ResetMachineForTests();
  }
};

std::unique_ptr<ModemLine> StdioLine(int in, int out) {
  std::string error;
  LineSpec lineSpec;
  ParseLineSpec("stdio", lineSpec, error);
  auto line = std::make_unique<ModemLine>(MakeStdioTransportOn(in, out, error), lineSpec);
  line->Pump(false);
  return line;
}

TEST_F(PtyLinesTest, StdioOnAPtyIsRawAndRestored) {
  Pty pty;
  ASSERT_FALSE(pty.Name.empty());
  int slave = open(pty.Name.c_str(), O_RDWR | O_NOCTTY);
  ASSERT_GE(slave, 0);
  termios before;
  tcgetattr(slave, &before);
  ASSERT_TRUE(before.c_lflag & ICANON);
  {
    auto line = StdioLine(slave, slave);
    termios during;
    tcgetattr(slave, &during);
    EXPECT_FALSE(during.c_lflag & (ICANON | ECHO));
    EXPECT_EQ(line->ModemInputs() & Dcd, Dcd);
    // A key arrives alone, without waiting for a line end, and unechoed.
    WritePeer(pty.Master, "k");
    EXPECT_EQ(TakeFromLine(*line, *line, 1, 200, 5), "k");
    GiveToLine(*line, *line, "out\r\n");
    Settle(*line);
    EXPECT_EQ(ReadPeer(pty.Master, 200, 5), "out\r\n");
  }
  termios after;
  tcgetattr(slave, &after);
  EXPECT_TRUE(after.c_lflag & ICANON);
  EXPECT_EQ(fcntl(slave, F_GETFL) & O_NONBLOCK, 0);
  close(slave);
}

TEST_F(PtyLinesTest, StdioCarrierEndsWithTheInputOrAHangUp) {
  {
    Pty pty;
    int slave = open(pty.Name.c_str(), O_RDWR | O_NOCTTY);
    auto line = StdioLine(slave, slave);
    WritePeer(pty.Master, "bye");
    // The kernel drops a pty's unread input when its master closes: the
    // bytes are in the line's hands first.
    pollfd p{slave, POLLIN, 0};
    poll(&p, 1, 2000);
    line->Pump(false);
    pty.CloseMaster();
    Settle(*line);
    EXPECT_EQ(line->ModemInputs() & Dcd, 0);
    EXPECT_EQ(TakeFromLine(*line, *line, 3, 5), "bye");
    line.reset();
    close(slave);
  }
  {
    int in[2], out[2];
    ASSERT_EQ(pipe(in), 0);
    ASSERT_EQ(pipe(out), 0);
    auto line = StdioLine(in[0], out[1]);
    EXPECT_EQ(line->ModemInputs() & Dcd, Dcd);
    NoteHangupSignal();
    line->Pump(false);
    EXPECT_EQ(line->ModemInputs() & Dcd, 0);
    line.reset();
    for (int fd : {in[0], in[1], out[0], out[1]}) close(fd);
  }
  {
    // A reader that has gone: the write fails, and that ends the line too.
    int in[2], out[2];
    ASSERT_EQ(pipe(in), 0);
    ASSERT_EQ(pipe(out), 0);
    auto line = StdioLine(in[0], out[1]);
    close(out[0]);
    GiveToLine(*line, *line, "hello?");
    Settle(*line);
    EXPECT_EQ(line->ModemInputs() & Dcd, 0);
    line.reset();
    for (int fd : {in[0], in[1], out[1]}) close(fd);
  }
}

std::unique_ptr<TtyLine> OpenTty(const std::string& device, std::string& error) {
  LineSpec lineSpec;
  EXPECT_TRUE(ParseLineSpec("tty:" + device, lineSpec, error)) << error;
  auto line = std::make_unique<TtyLine>(lineSpec);
  if (!line->Open(error)) return nullptr;
  return line;
}

TEST_F(PtyLinesTest, TtyOnAPtyCarriesBytesAndShowsFixedModemLines) {
  Pty pty;
  std::string error;
  auto line = OpenTty(pty.Name, error);
  ASSERT_TRUE(line) << error;
  // No modem lines on a pty: CTS and DSR on, DCD while the other side is open.
  EXPECT_EQ(line->ModemInputs(), 0xB0);
  line->SetModemOutputs(0x0B);
  WritePeer(pty.Master, std::string("in\0\xFF", 4));
  EXPECT_EQ(TakeFromLine(*line, *line, 4, 200, 5), std::string("in\0\xFF", 4));
  GiveToLine(*line, *line, "out\n\xFF");
  Settle(*line);
  EXPECT_EQ(ReadPeer(pty.Master, 200, 5), "out\n\xFF");
  pty.CloseMaster();
  Settle(*line);
  EXPECT_EQ(line->ModemInputs() & Dcd, 0);
  EXPECT_TRUE(line->CanSend());
}

// Both kinds of line: the capture file holds what the UART sent as soon as
// a pump finds nothing more to move, though the machine never waits and
// the line stays open (a sysop watching the file sees the caller's screen).
TEST_F(PtyLinesTest, CaptureIsWrittenOnceTheLineHasNothingToMove) {
  for (bool tty : {true, false}) {
    SCOPED_TRACE(tty ? "tty line" : "stdio line");
    char dir[] = "/tmp/qx_capture_XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string file = std::string(dir) + "/capture.bin";
    Pty pty;
    int slave = open(pty.Name.c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(slave, 0);
    std::string error;
    LineSpec lineSpec;
    ASSERT_TRUE(ParseLineSpec((tty ? "tty:" + pty.Name : std::string("stdio")) + ",capture=" + file,
                              lineSpec, error))
        << error;
    std::unique_ptr<HostLine> line;
    if (tty) {
      line = std::make_unique<TtyLine>(lineSpec);
    } else {
      line = std::make_unique<ModemLine>(MakeStdioTransportOn(slave, slave, error), lineSpec);
    }
    ASSERT_TRUE(line->Open(error)) << error;
    ASSERT_TRUE(GiveToLine(*line, *line, "seen at once"));
    for (int i = 0; i < 20; ++i) line->Pump(false);
    std::ifstream in(file, std::ios::binary);
    std::stringstream captured;
    captured << in.rdbuf();
    EXPECT_EQ(captured.str(), "seen at once");
    line.reset();
    close(slave);
    unlink(file.c_str());
    rmdir(dir);
  }
}

// At 2400 baud on the virtual clock: the UART runs ahead of the wire by a
// batch, written at once, then waits until the wire has LowMs left, a hold
// the machine may sleep through; a silence of a second the door keeps
// reaches the wire whole though the bytes before it ran ahead, a shorter
// one costs the next byte nothing; and once nobody takes the bytes, the
// line no longer promises when they go.
TEST_F(PtyLinesTest, TtyRunsAheadByABatchAndKeepsAGuardSilenceWhole) {
  UseVirtualClock(12 * 3600, 2026, 5, 1);
  Pty pty;
  std::string error;
  auto line = OpenTty(pty.Name, error);
  ASSERT_TRUE(line) << error;
  line->SetFraming(48, 0x03);
  const int64_t byteUs = CharacterTimeUs(48, 0x03);
  const int64_t highUs = (TtyLine::LowMs + TtyLine::BatchMs) * 1000;
  // Gives bytes at the clock's time until the line holds the UART; how many.
  auto batch = [&] {
    size_t given = 0;
    while (line->CanSend() && given < 1000) line->Send('a'), ++given;
    return given;
  };
  int64_t nowUs = ClockMillis() * 1000;
  size_t given = batch();
  int64_t wireEndUs = nowUs + static_cast<int64_t>(given) * byteUs;
  EXPECT_GE(wireEndUs - nowUs, highUs);
  EXPECT_LT(wireEndUs - nowUs - byteUs, highUs);
  EXPECT_EQ(ReadPeer(pty.Master, 200, given).size(), given) << "the batch goes in one write";
  const int64_t held = line->TransmitHeldUntilMs();
  EXPECT_EQ(held, (wireEndUs - TtyLine::LowMs * 1000 + 999) / 1000);
  EXPECT_EQ(line->NextDeadlineMs(), held);
  ClockAdvance(held - 1 - ClockMillis());
  EXPECT_FALSE(line->CanSend());
  ClockAdvance(1);
  given = batch();
  EXPECT_GE(given, static_cast<size_t>(TtyLine::BatchMs * 1000 / byteUs));
  wireEndUs += static_cast<int64_t>(given) * byteUs;
  ReadPeer(pty.Master, 200, given);

  // The byte the UART holds goes; the door is then silent for a second.
  const int64_t lastOffered = ClockMillis();
  ClockAdvance(line->TransmitHeldUntilMs() - ClockMillis());
  ASSERT_TRUE(line->CanSend());
  line->Send('a');
  line->Pump(false);
  wireEndUs += byteUs;
  ClockAdvance(lastOffered + 1000 - ClockMillis());
  EXPECT_FALSE(line->CanSend()) << "the wire has been silent for less than the door's second";
  const int64_t silenceEnd = line->TransmitHeldUntilMs();
  EXPECT_GE(silenceEnd * 1000 - wireEndUs, 1000 * 1000);
  EXPECT_LE(silenceEnd * 1000 - wireEndUs, 1002 * 1000);
  ClockAdvance(silenceEnd - ClockMillis());
  ASSERT_TRUE(line->CanSend());
  line->Send('b');
  ClockAdvance(500);
  EXPECT_TRUE(line->CanSend()) << "half a second is no guard time";
  line->Send('c');
  EXPECT_EQ(ReadPeer(pty.Master, 200, 3), "abc");

  bool promiseDropped = false;
  for (int i = 0; i < 100000 && !promiseDropped; ++i) {
    if (line->CanSend()) {
      line->Send('z');
      continue;
    }
    promiseDropped = line->TransmitHeldUntilMs() < 0;
    ClockAdvance(std::max<int64_t>(1, line->NextDeadlineMs() - ClockMillis()));
    line->Pump(false);
  }
  EXPECT_TRUE(promiseDropped);
}

TEST(TtyFraming, DivisorAndLineControlIntoTermios) {
  const struct {
    uint16_t Divisor;
    uint8_t Lcr;
    speed_t Speed;
    tcflag_t Flags;
  } cases[] = {
      {12, 0x03, B9600, CS8},
      {48, 0x03, B2400, CS8},
      {1, 0x1B, B115200, CS8 | PARENB},
      {3, 0x0E, B38400, CS7 | CSTOPB | PARENB | PARODD},
      {2304, 0x00, B50, CS5},
      {7, 0x03, B19200, CS8},  // 16457 baud: the nearest rate a tty has
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("divisor " + std::to_string(c.Divisor) + " LCR " + std::to_string(c.Lcr));
    termios t{};
    t.c_cflag = CS8 | PARENB | CSTOPB | CREAD | CLOCAL;
    FramingToTermios(c.Divisor, c.Lcr, t);
    EXPECT_EQ(cfgetospeed(&t), c.Speed);
    EXPECT_EQ(t.c_cflag & (CSIZE | CSTOPB | PARENB | PARODD | CMSPAR), c.Flags);
    EXPECT_EQ(t.c_cflag & (CREAD | CLOCAL), CREAD | CLOCAL);
  }
}

TEST_F(PtyLinesTest, TtyRateReachesTheDevice) {
  // A pty keeps its own word length and parity; its rate can be seen.
  Pty pty;
  std::string error;
  auto line = OpenTty(pty.Name, error);
  ASSERT_TRUE(line) << error;
  int slave = open(pty.Name.c_str(), O_RDWR | O_NOCTTY);
  line->SetFraming(48, 0x03);
  termios t;
  ASSERT_EQ(tcgetattr(slave, &t), 0);
  EXPECT_EQ(cfgetospeed(&t), B2400);
  EXPECT_FALSE(t.c_lflag & ICANON);
  close(slave);
}

}  // namespace
