// TCP lines: listen for one caller, or connect out.
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/host/core/name_lookups.h"
#include "platform/lines/base/line_spec.h"
#include "platform/lines/transports/line_transports.h"

namespace {

addrinfo* Resolve(const std::string& host, int port, bool passive, std::string& error,
                  const std::string& what) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_NUMERICSERV | (passive ? AI_PASSIVE : 0);
  addrinfo* found = nullptr;
  std::string service = std::to_string(port);
  KeepLookupsInTheProgram();
  int status = getaddrinfo(host.c_str(), service.c_str(), &hints, &found);
  if (status != 0) {
    error = what + LineAddressText(host, port) + ": " + gai_strerror(status);
    return nullptr;
  }
  return found;
}

// A host that never answers must not hold the machine's start for minutes.
constexpr int ConnectBoundMs = 10000;

// 0 when connected within boundMs, else the errno that says why not.
int ConnectWithin(int fd, const sockaddr* address, socklen_t length, int boundMs) {
  if (connect(fd, address, length) == 0) return 0;
  if (errno != EINPROGRESS && errno != EINTR) return errno;
  pollfd p{fd, POLLOUT, 0};
  int ready;
  do ready = poll(&p, 1, boundMs);
  while (ready < 0 && errno == EINTR);
  if (ready == 0) return ETIMEDOUT;
  int status = 0;
  socklen_t size = sizeof status;
  if (ready < 0 || getsockopt(fd, SOL_SOCKET, SO_ERROR, &status, &size) != 0) return errno;
  return status;
}

// A stream socket on the first address of host:port that setUp takes (it
// gives 0, else the errno that says why not); when none does, -1 and
// "WHAT HOST:PORT: reason" in error.
template <typename SetUp>
int FirstSocket(const std::string& host, int port, bool passive, const std::string& what,
                std::string& error, SetUp setUp) {
  addrinfo* found = Resolve(host, port, passive, error, what);
  if (!found) return -1;
  int lastError = 0;
  int fd = -1;
  for (addrinfo* a = found; a && fd < 0; a = a->ai_next) {
    fd = socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
    if (fd < 0) {
      lastError = errno;
      continue;
    }
    lastError = setUp(fd, *a);
    if (lastError != 0) {
      close(fd);
      fd = -1;
    }
  }
  freeaddrinfo(found);
  if (fd < 0) error = what + LineAddressText(host, port) + ": " + std::strerror(lastError);
  return fd;
}

struct ListenTransport : Transport {
  ~ListenTransport() override { Close(); }

  // Takes the caller if one is waiting; the listening socket closes then.
  void Accept() {
    if (ListenFd < 0 || Caller) return;
    int fd = accept4(ListenFd, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) return;
    close(ListenFd);
    ListenFd = -1;
    Caller = MakeStreamTransport(fd);
  }

  long Read(uint8_t* buffer, size_t capacity) override {
    Accept();
    if (Caller) return Caller->Read(buffer, capacity);
    return Closed ? -1 : 0;
  }
  long Write(const uint8_t* data, size_t length) override {
    Accept();
    if (Caller) return Caller->Write(data, length);
    return Closed ? -1 : 0;
  }
  bool Connected() override {
    Accept();
    return Caller && Caller->Connected();
  }
  void Close() override {
    if (ListenFd >= 0) close(ListenFd);
    ListenFd = -1;
    if (Caller) Caller->Close();
    Closed = true;
  }
  void AddPollFds(std::vector<pollfd>& fds, bool wantWrite) override {
    if (Caller)
      Caller->AddPollFds(fds, wantWrite);
    else if (ListenFd >= 0)
      fds.push_back({ListenFd, POLLIN, 0});
  }
  bool DefaultTelnet() const override { return true; }
  std::string EndCause() const override { return Caller ? Caller->EndCause() : ""; }
  std::string PeerAddress() const override { return Caller ? Caller->PeerAddress() : ""; }

  int ListenFd = -1;
  bool Closed = false;
  std::unique_ptr<Transport> Caller;
};

}  // namespace

std::unique_ptr<Transport> MakeListenTransport(const std::string& host, int port,
                                               std::string& error, int* boundPort) {
  int fd = FirstSocket(
      host, port, true, "cannot listen on ", error, [](int socketFd, const addrinfo& a) {
        int on = 1;
        setsockopt(socketFd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        if (bind(socketFd, a.ai_addr, a.ai_addrlen) != 0 || listen(socketFd, 1) != 0) return errno;
        return 0;
      });
  if (fd < 0) return nullptr;
  if (boundPort) {
    sockaddr_storage address;
    socklen_t length = sizeof address;
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    *boundPort = address.ss_family == AF_INET6
                     ? ntohs(reinterpret_cast<sockaddr_in6*>(&address)->sin6_port)
                     : ntohs(reinterpret_cast<sockaddr_in*>(&address)->sin_port);
  }
  auto transport = std::make_unique<ListenTransport>();
  transport->ListenFd = fd;
  return transport;
}

std::unique_ptr<Transport> MakeConnectTransport(const std::string& host, int port,
                                                std::string& error) {
  int fd = FirstSocket(host, port, false, "cannot connect to ", error,
                       [](int socketFd, const addrinfo& a) {
                         return ConnectWithin(socketFd, a.ai_addr, a.ai_addrlen, ConnectBoundMs);
                       });
  if (fd < 0) return nullptr;
  return MakeStreamTransport(fd);
}
