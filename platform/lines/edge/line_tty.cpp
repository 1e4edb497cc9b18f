// A serial device through termios.
#include "platform/lines/edge/line_tty.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/lines/base/fd_transfer.h"
#include "platform/pc/clock.h"

namespace {

speed_t NearestSpeed(long baud) {
  static const struct {
    long Baud;
    speed_t Speed;
  } Speeds[] = {{50, B50},       {75, B75},        {110, B110},   {134, B134},     {150, B150},
                {200, B200},     {300, B300},      {600, B600},   {1200, B1200},   {1800, B1800},
                {2400, B2400},   {4800, B4800},    {9600, B9600}, {19200, B19200}, {38400, B38400},
                {57600, B57600}, {115200, B115200}};
  speed_t best = B9600;
  long bestGap = -1;
  for (const auto& s : Speeds) {
    long gap = s.Baud > baud ? s.Baud - baud : baud - s.Baud;
    if (bestGap < 0 || gap < bestGap) bestGap = gap, best = s.Speed;
  }
  return best;
}

}  // namespace

TtyLine::TtyLine(const LineSpec& lineSpec) : LineEdge(lineSpec), Device(lineSpec.Path) {
  TellsChanges = true;
}

TtyLine::~TtyLine() {
  Shut();
}

bool TtyLine::Open(std::string& error) {
  Fd = open(Device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (Fd < 0) {
    error = Device + ": " + std::strerror(errno);
    return false;
  }
  if (!isatty(Fd) || tcgetattr(Fd, &Found) != 0) {
    error = Device + ": not a tty";
    close(Fd);
    Fd = -1;
    return false;
  }
  termios t = Found;
  cfmakeraw(&t);
  // The carrier is watched through the modem lines, never by the tty
  // driver hanging the device up.
  t.c_cflag |= CLOCAL | CREAD;
  // VMIN 1 with O_NONBLOCK: no data reads as EAGAIN, so that 0 means the
  // far side has gone (a pty's master closed, a device hung up).
  t.c_cc[VMIN] = 1;
  t.c_cc[VTIME] = 0;
  tcsetattr(Fd, TCSANOW, &t);
  int lines = 0;
  HasModemLines = ioctl(Fd, TIOCMGET, &lines) == 0;
  ReadModemLines(ClockMillis());
  if (!Capture.Open(error)) {
    Shut();
    return false;
  }
  return true;
}

void TtyLine::Shut() {
  if (Fd >= 0) {
    // What the door sent, here and in the kernel's queue, goes out before
    // the device's termios goes back.
    DrainOutput();
    // The device goes back as it was found: a BBS that keeps it gets its
    // echo, line ends and hang-up on carrier loss back.
    tcsetattr(Fd, TCSANOW, &Found);
    close(Fd);
  }
  Fd = -1;
  Output.Clear();
  Capture.Close();
}

void TtyLine::ReadModemLines(int64_t nowMs) {
  LastModemPollMs = nowMs;
  if (Fd < 0 || Gone) {
    Inputs = HasModemLines ? 0 : 0x30;
    return;
  }
  if (!HasModemLines) {
    Inputs = 0xB0;
    return;
  }
  int lines = 0;
  if (ioctl(Fd, TIOCMGET, &lines) != 0) return;
  Inputs = static_cast<uint8_t>((lines & TIOCM_CTS ? 0x10 : 0) | (lines & TIOCM_DSR ? 0x20 : 0) |
                                (lines & TIOCM_RNG ? 0x40 : 0) | (lines & TIOCM_CAR ? 0x80 : 0));
}

size_t TtyLine::OnTheWay() {
  int queued = 0;
  if (ioctl(Fd, TIOCOUTQ, &queued) != 0 || queued < 0) queued = 0;
  return Output.Size() + static_cast<size_t>(queued);
}

bool TtyLine::HoldUntil(int64_t untilUs, bool kept) {
  WriteWaiting();
  HeldUntilMs = (untilUs + 999) / 1000;
  HoldKept = kept;
  return false;
}

bool TtyLine::CanSend() {
  if (Fd < 0 || Gone || !Pace.On) return true;
  const int64_t nowMs = ClockMillis();
  if (HeldUntilMs >= 0 && nowMs < HeldUntilMs) return false;
  const int64_t nowUs = nowMs * 1000;
  const bool offered = HeldUntilMs < 0;  // the UART offers a byte it has not offered before
  HeldUntilMs = -1;
  HoldKept = false;
  // The door gave this byte when the UART first offered it, however long
  // the line then held it.
  if (offered) OfferedUs = nowUs;
  int64_t aheadUs = WireFreeUs - nowUs;
  if (!offered || aheadUs >= HighUs || aheadUs <= 0) {
    // Once a batch, and after a silence: a device whose own queue holds
    // more than the rate says is slower than its rate (a far side that
    // holds it off, a pty nobody reads); its queue is believed.
    const size_t queued = OnTheWay();
    if (queued > 0)
      WireFreeUs = std::max(WireFreeUs, nowUs + static_cast<int64_t>(queued) * Pace.ByteTimeUs());
    aheadUs = WireFreeUs - nowUs;
  }
  SlowWire = !offered && aheadUs > LowUs;
  if (SlowWire) return HoldUntil(WireFreeUs - LowUs, false);
  if (aheadUs >= HighUs) return HoldUntil(WireFreeUs - LowUs, true);
  if (offered && LastGivenUs >= 0) {
    // The door's silence before this byte was longer than the wire's, by
    // as far as the byte before it ran ahead: a silence that may be a
    // guard time reaches the wire whole.
    const int64_t doorSilenceUs = nowUs - LastGivenUs;
    const int64_t keepUs = std::min(doorSilenceUs, (GuardMs + GuardSlackMs) * 1000);
    if (doorSilenceUs >= (GuardMs - GuardSlackMs) * 1000 && nowUs - WireFreeUs < keepUs)
      return HoldUntil(WireFreeUs + keepUs + 1000, true);
  }
  return true;
}

void TtyLine::Send(uint8_t byte) {
  CaptureByte(byte);
  if (Fd < 0 || Gone) return;
  bool first = Output.Empty();
  Output.Add(byte);
  if (Pace.On) {
    const int64_t nowUs = ClockMillis() * 1000;
    first = first && WireFreeUs <= nowUs;
    WireFreeUs = std::max(WireFreeUs, nowUs) + Pace.ByteTimeUs();
    LastGivenUs = std::min(OfferedUs, nowUs);
  }
  // The first byte on a silent wire goes at once; the rest of a batch goes
  // in one write when the UART is held, at the next pump, or before the
  // machine waits.
  if (first || !Pace.On) WriteWaiting();
}

bool TtyLine::Receive(uint8_t& byte) {
  return Input.Take(byte);
}

uint8_t TtyLine::ModemInputs() {
  return Inputs;
}

void TtyLine::SetModemOutputs(uint8_t mcr) {
  if (Fd < 0 || !HasModemLines) return;
  int on = (mcr & 0x01 ? TIOCM_DTR : 0) | (mcr & 0x02 ? TIOCM_RTS : 0);
  int off = (TIOCM_DTR | TIOCM_RTS) & ~on;
  if (on) ioctl(Fd, TIOCMBIS, &on);
  if (off) ioctl(Fd, TIOCMBIC, &off);
}

void TtyLine::SetFraming(uint16_t divisor, uint8_t lcr) {
  // Paced at the divisor's rate once the driver has set one: a pty's queue
  // says nothing of how fast its far side reads.
  Pace.On = true;
  Pace.SetFraming(divisor, lcr);
  const int64_t twoCharactersUs = 2 * Pace.ByteTimeUs();
  LowUs = std::max(LowMs * 1000, twoCharactersUs);
  HighUs = LowUs + std::max(BatchMs * 1000, twoCharactersUs);
  if (Fd < 0) return;
  termios t;
  if (tcgetattr(Fd, &t) != 0) return;
  FramingToTermios(divisor, lcr, t);
  tcsetattr(Fd, TCSANOW, &t);
}

void FramingToTermios(uint16_t divisor, uint8_t lcr, termios& t) {
  speed_t speed = NearestSpeed(BaudOfDivisor(divisor));
  cfsetispeed(&t, speed);
  cfsetospeed(&t, speed);
  static const tcflag_t Sizes[4] = {CS5, CS6, CS7, CS8};
  t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | CSTOPB | PARENB | PARODD | CMSPAR);
  t.c_cflag |= Sizes[lcr & 0x03];
  if (lcr & 0x04) t.c_cflag |= CSTOPB;
  if (lcr & 0x08) {
    t.c_cflag |= PARENB;
    if (!(lcr & 0x10)) t.c_cflag |= PARODD;
    if (lcr & 0x20) t.c_cflag |= CMSPAR;
  }
}

bool TtyLine::ReadSome() {
  if (Input.Size() >= InputLimit) return false;
  uint8_t buffer[ReadChunk];
  size_t room = std::min(ReadChunk, InputLimit - Input.Size());
  long n = TransferOnce([&] { return read(Fd, buffer, room); }, true);
  // EOF or EIO: a pty's other side has closed, or the device went away.
  if (n < 0) NoteGone(Device + " closed or failed");
  if (n <= 0) return false;
  Input.Add(buffer, static_cast<size_t>(n));
  return true;
}

bool TtyLine::WriteWaiting() {
  if (Gone || Output.Empty()) return false;
  long n = TransferOnce([&] { return write(Fd, Output.Data(), Output.Size()); }, false);
  if (n < 0) NoteGone(Device + " closed or failed");
  if (n <= 0) return false;
  OutputTaken(static_cast<size_t>(n));
  return true;
}

bool TtyLine::AwaitWire(int ms) {
  poll(nullptr, 0, ms);
  return true;
}

bool TtyLine::Pump(bool) {
  Changed = true;
  if (Fd < 0 || Gone) return false;
  int64_t nowMs = ClockMillis();
  bool moved = ReadSome();
  if (WriteWaiting()) moved = true;
  // A device that takes nothing for the stall limit is as good as gone:
  // its queue refuses bytes, or drains slower than its rate and not at all.
  if (!Gone && Stall.Stalled(!Output.Empty() || SlowWire, nowMs)) NoteGone(Stall.Why());
  if (Gone) {
    Output.Clear();
    moved = true;
  }
  uint8_t before = Inputs;
  if (Gone || nowMs - LastModemPollMs >= ModemPollMs || nowMs < LastModemPollMs)
    ReadModemLines(nowMs);
  if (Inputs != before) moved = true;
  CaptureWhenIdle(moved);
  return moved;
}

void TtyLine::AddPollFds(std::vector<pollfd>& fds) {
  Capture.Write();
  if (Fd < 0 || Gone) return;
  WriteWaiting();
  fds.push_back({Fd, static_cast<short>(POLLIN | (Output.Empty() ? 0 : POLLOUT)), 0});
}

int64_t TtyLine::NextDeadlineMs() {
  if (Fd < 0 || Gone) return -1;
  int64_t next = HasModemLines ? LastModemPollMs + ModemWakeMs : -1;
  for (int64_t t : {Stall.DeadlineMs(), HeldUntilMs}) {
    next = EarlierDeadline(next, t);
  }
  return next;
}

void TtyLine::NoteGone(const std::string& why) {
  if (!Gone) GoneWhy = why;
  Gone = true;
}

std::string TtyLine::DropCause() const {
  if (Gone) return GoneWhy;
  if (HasModemLines && !(Inputs & 0x80)) return "DCD dropped on " + Device;
  return "";
}
