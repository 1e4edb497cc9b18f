#pragma once
// The one caller a stand-in BBS takes: listens on 127.0.0.1:port, accepts
// one connection and stops listening. -1 (with the reason on standard
// error) when it cannot.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>

inline int AcceptOneCaller(int port, const char* program) {
  int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  int yes = 1;
  setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(listener, 1) != 0) {
    std::fprintf(stderr, "%s: listen: ", program);
    std::perror("");
    return -1;
  }
  int caller = accept(listener, nullptr, nullptr);
  if (caller < 0) {
    std::fprintf(stderr, "%s: accept: ", program);
    std::perror("");
  }
  close(listener);
  return caller;
}
