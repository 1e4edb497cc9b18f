// The caller on standard input and output: the BBS's pty or pipes. The
// carrier is the input being open and no SIGHUP having come.
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <string>

#include "platform/host/core/signals.h"
#include "platform/lines/base/fd_transfer.h"
#include "platform/lines/transports/line_transports.h"

namespace {

struct StdioTransport : Transport {
  ~StdioTransport() override { Close(); }

  long Read(uint8_t* buffer, size_t capacity) override {
    if (Ended()) return -1;
    int error = 0;
    long n = TransferOnce([&] { return read(InFd, buffer, capacity); }, true, &error);
    // EOF, or EIO from a pty whose other side has gone.
    if (n < 0) NoteGone(error == 0 ? "standard input ended" : GoneText(error));
    return n;
  }

  long Write(const uint8_t* data, size_t length) override {
    if (Ended()) return -1;
    int error = 0;
    long n = TransferOnce([&] { return write(OutFd, data, length); }, false, &error);
    if (n < 0) NoteGone(error == EPIPE ? "standard output was closed" : GoneText(error));
    return n;
  }

  static std::string GoneText(int error) {
    if (error == EIO) return "the terminal on standard input hung up";
    return std::string("standard input or output failed: ") + std::strerror(error);
  }

  void NoteGone(const std::string& why) {
    if (!Gone && !HangupSignalSeen()) GoneWhy = why;
    Gone = true;
  }

  std::string EndCause() const override {
    if (!GoneWhy.empty()) return GoneWhy;
    return HangupSignalSeen() ? "SIGHUP on the stdio line" : "";
  }

  bool Connected() override { return !Ended(); }

  void Close() override {
    if (Closed) return;
    Closed = true;
    if (InRaw) tcsetattr(InFd, TCSANOW, &InTermios);
    if (InFlags >= 0) fcntl(InFd, F_SETFL, InFlags);
    if (OutFlags >= 0 && OutFd != InFd) fcntl(OutFd, F_SETFL, OutFlags);
  }

  void AddPollFds(std::vector<pollfd>& fds, bool wantWrite) override {
    if (Ended()) return;
    if (OutFd == InFd) {
      fds.push_back({InFd, static_cast<short>(POLLIN | (wantWrite ? POLLOUT : 0)), 0});
      return;
    }
    fds.push_back({InFd, POLLIN, 0});
    if (wantWrite) fds.push_back({OutFd, POLLOUT, 0});
  }

  bool DefaultTelnet() const override { return false; }

  bool Ended() const { return Closed || Gone || HangupSignalSeen(); }

  int InFd = 0, OutFd = 1;
  int InFlags = -1, OutFlags = -1;
  bool InRaw = false;
  termios InTermios{};
  bool Closed = false, Gone = false;
  std::string GoneWhy;
};

}  // namespace

std::unique_ptr<Transport> MakeStdioTransportOn(int inFd, int outFd, std::string& error) {
  auto transport = std::make_unique<StdioTransport>();
  transport->InFd = inFd;
  transport->OutFd = outFd;
  int inFlags = fcntl(inFd, F_GETFL);
  int outFlags = fcntl(outFd, F_GETFL);
  if (inFlags < 0 || outFlags < 0) {
    error = std::string("stdio: ") + std::strerror(errno);
    return nullptr;
  }
  if ((inFlags & O_ACCMODE) == O_WRONLY) {
    error = "stdio: standard input is not open for reading";
    return nullptr;
  }
  if ((outFlags & O_ACCMODE) == O_RDONLY) {
    error = "stdio: standard output is not open for writing";
    return nullptr;
  }
  // A caller's keys must arrive one by one and unechoed: a terminal goes raw.
  if (isatty(inFd) && tcgetattr(inFd, &transport->InTermios) == 0) {
    termios raw = transport->InTermios;
    cfmakeraw(&raw);
    if (tcsetattr(inFd, TCSANOW, &raw) == 0) transport->InRaw = true;
  }
  transport->InFlags = inFlags;
  fcntl(inFd, F_SETFL, inFlags | O_NONBLOCK);
  if (outFd != inFd) {
    transport->OutFlags = outFlags;
    fcntl(outFd, F_SETFL, outFlags | O_NONBLOCK);
  }
  // A write to a closed pipe must come back as an error, not end the run.
  struct sigaction old;
  if (sigaction(SIGPIPE, nullptr, &old) == 0 && old.sa_handler == SIG_DFL)
    std::signal(SIGPIPE, SIG_IGN);
  return transport;
}

std::unique_ptr<Transport> MakeStdioTransport(std::string& error) {
  return MakeStdioTransportOn(STDIN_FILENO, STDOUT_FILENO, error);
}
