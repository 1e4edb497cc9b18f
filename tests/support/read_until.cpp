#include "tests/support/read_until.h"

#include <poll.h>
#include <unistd.h>

#include <chrono>

bool ReadUntil(int fd, std::string& seen, const std::string& text, size_t from, int boundSeconds,
               bool* ended) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(boundSeconds);
  while (seen.find(text, from) == std::string::npos) {
    if (fd < 0 || std::chrono::steady_clock::now() > deadline) return false;
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 20) <= 0) continue;
    char buffer[4096];
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n <= 0) {
      if (ended) *ended = true;
      return false;
    }
    seen.append(buffer, static_cast<size_t>(n));
  }
  return true;
}
