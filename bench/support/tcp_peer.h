#pragma once
// A TCP peer for the line benchmarks: a loopback connection, COM1 attached
// to its one end, and a reader on the other that counts what arrives.
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "bench/support/tcp_pair.h"
#include "platform/host/line_kinds.h"
#include "platform/lines/registry/com_lines.h"

// A loopback pair with COM1 attached to its line end (raw unless the flags
// say otherwise); false, with the benchmark skipped and the reason given,
// when either step fails.
inline bool AttachTcpComLine(benchmark::State& state, int fds[2],
                             const std::string& flags = ",raw") {
  if (!TcpPair(fds)) {
    state.SkipWithError("no loopback TCP");
    return false;
  }
  std::string error;
  RegisterLineTransports();
  if (!AttachComLine(1, "socket:" + std::to_string(fds[0]) + flags, error)) {
    state.SkipWithError(error.c_str());
    return false;
  }
  return true;
}

// The peer: reads and counts until the socket closes.
struct Reader {
  explicit Reader(int fd) : Fd(fd), Thread([this] { Run(); }) {}
  ~Reader() {
    shutdown(Fd, SHUT_RDWR);
    Thread.join();
    close(Fd);
  }
  void Run() {
    std::vector<char> buffer(1 << 16);
    while (true) {
      ssize_t n = read(Fd, buffer.data(), buffer.size());
      if (n <= 0) return;
      Count += static_cast<size_t>(n);
    }
  }
  int Fd;
  std::atomic<size_t> Count{0};
  std::thread Thread;
};
