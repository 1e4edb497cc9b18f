#pragma once
// A connected TCP pair over loopback, both ends without Nagle's delay:
// [0] the line's (or the door's) end, [1] the peer's (the caller's).
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

inline bool TcpPair(int fds[2]) {
  int server = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof a;
  if (bind(server, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(server, 1) != 0) {
    close(server);
    return false;
  }
  getsockname(server, reinterpret_cast<sockaddr*>(&a), &length);
  fds[1] = socket(AF_INET, SOCK_STREAM, 0);
  if (connect(fds[1], reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    close(server);
    return false;
  }
  fds[0] = accept(server, nullptr, nullptr);
  close(server);
  int on = 1;
  setsockopt(fds[0], IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  setsockopt(fds[1], IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  return fds[0] >= 0;
}
