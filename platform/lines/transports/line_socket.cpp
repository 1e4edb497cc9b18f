// A connected stream socket as a transport (socket:FD, and the caller of a
// listen or connect line).
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/lines/base/fd_transfer.h"
#include "platform/lines/transports/line_transports.h"

namespace {

// The far end of a TCP connection as ADDRESS:PORT ([ADDRESS]:PORT for IPv6);
// empty for a socket of another family.
std::string PeerOf(int fd) {
  sockaddr_storage peer{};
  socklen_t length = sizeof peer;
  if (getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &length) != 0) return "";
  char host[INET6_ADDRSTRLEN] = {};
  if (peer.ss_family == AF_INET) {
    const auto* in = reinterpret_cast<const sockaddr_in*>(&peer);
    inet_ntop(AF_INET, &in->sin_addr, host, sizeof host);
    return std::string(host) + ":" + std::to_string(ntohs(in->sin_port));
  }
  if (peer.ss_family == AF_INET6) {
    const auto* in6 = reinterpret_cast<const sockaddr_in6*>(&peer);
    inet_ntop(AF_INET6, &in6->sin6_addr, host, sizeof host);
    return "[" + std::string(host) + "]:" + std::to_string(ntohs(in6->sin6_port));
  }
  return "";
}

struct StreamTransport : Transport {
  // Small writes go out at once, on a socket the BBS handed over too: the
  // door's text is interactive, and a reply written in two parts would
  // otherwise wait for the caller's delayed acknowledgement of the first.
  // (A Unix socket has no such option; the call fails harmlessly.)
  explicit StreamTransport(int fd) : Fd(fd), Peer(PeerOf(fd)) {
    int on = 1;
    setsockopt(Fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  }
  ~StreamTransport() override { Close(); }

  long Read(uint8_t* buffer, size_t capacity) override {
    if (Fd < 0) return -1;
    int error = 0;
    long n = TransferOnce([&] { return recv(Fd, buffer, capacity, MSG_DONTWAIT); }, true, &error);
    return NoteEnd(n, error);
  }

  long Write(const uint8_t* data, size_t length) override {
    if (Fd < 0) return -1;
    int error = 0;
    long n = TransferOnce([&] { return send(Fd, data, length, MSG_DONTWAIT | MSG_NOSIGNAL); },
                          false, &error);
    return NoteEnd(n, error);
  }

  // The first end seen is the one the log names.
  long NoteEnd(long n, int error) {
    if (n < 0 && EndError < 0) EndError = error;
    return n;
  }

  std::string EndCause() const override { return EndError >= 0 ? ConnectionEndText(EndError) : ""; }
  std::string PeerAddress() const override { return Peer; }

  bool Connected() override { return Fd >= 0; }

  void Release() override {
    if (Fd < 0) return;
    close(Fd);
    Fd = -1;
  }

  void Close() override {
    if (Fd < 0) return;
    shutdown(Fd, SHUT_RDWR);
    close(Fd);
    Fd = -1;
  }

  void AddPollFds(std::vector<pollfd>& fds, bool wantWrite) override {
    if (Fd >= 0) fds.push_back({Fd, static_cast<short>(POLLIN | (wantWrite ? POLLOUT : 0)), 0});
  }

  bool DefaultTelnet() const override { return true; }

  int Fd;
  std::string Peer;
  int EndError = -1;
};

}  // namespace

std::unique_ptr<Transport> MakeStreamTransport(int fd) {
  return std::make_unique<StreamTransport>(fd);
}

std::unique_ptr<Transport> MakeSocketTransport(int fd, std::string& error) {
  std::string name = "socket " + std::to_string(fd);
  struct stat st;
  if (fstat(fd, &st) != 0) {
    error = name + ": " + std::strerror(errno);
    return nullptr;
  }
  int type = 0;
  socklen_t typeLength = sizeof type;
  if (!S_ISSOCK(st.st_mode) || getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &typeLength) != 0) {
    error = name + ": not a socket";
    return nullptr;
  }
  if (type != SOCK_STREAM) {
    error = name + ": not a stream socket";
    return nullptr;
  }
  sockaddr_storage peer;
  socklen_t peerLength = sizeof peer;
  if (getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &peerLength) != 0) {
    error = name + ": not connected";
    return nullptr;
  }
  return MakeStreamTransport(fd);
}
