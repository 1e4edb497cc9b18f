#pragma once
// Small helpers for driving a line from the UART's side and its peer from
// the other, all on this one thread.
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/host/core/host_pump.h"
#include "platform/pc/uart8250.h"

// Pumps and takes what reaches the UART until want bytes came or rounds
// ran out; with realWaitMs, waits that long in poll() between empty rounds.
inline std::string TakeFromLine(UartLine& line, HostAgent& agent, size_t want, int rounds = 1000,
                                int realWaitMs = 0) {
  std::string got;
  for (int i = 0; i < rounds && got.size() < want; ++i) {
    agent.Pump(false);
    uint8_t b;
    bool any = false;
    while (got.size() < want && line.Receive(b)) got.push_back(static_cast<char>(b)), any = true;
    if (!any && realWaitMs > 0) {
      std::vector<pollfd> fds;
      agent.AddPollFds(fds);
      poll(fds.data(), fds.size(), realWaitMs);
    }
  }
  return got;
}

// Hands text to the line as the UART would, pumping while it holds back.
inline bool GiveToLine(UartLine& line, HostAgent& agent, const std::string& text,
                       int roundsPerByte = 1000) {
  for (char c : text) {
    int rounds = 0;
    while (!line.CanSend()) {
      if (++rounds > roundsPerByte) return false;
      agent.Pump(false);
    }
    line.Send(static_cast<uint8_t>(c));
  }
  return true;
}

// Pumps a few rounds so that waiting output is written.
inline void Settle(HostAgent& agent, int rounds = 20) {
  for (int i = 0; i < rounds; ++i) agent.Pump(false);
  std::vector<pollfd> fds;
  agent.AddPollFds(fds);
}

// Everything the peer can read now (without waiting beyond waitMs per read).
inline std::string ReadPeer(int fd, int waitMs = 0, size_t want = SIZE_MAX) {
  std::string got;
  char buffer[65536];
  while (got.size() < want) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, waitMs) <= 0) break;
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n <= 0) break;
    got.append(buffer, static_cast<size_t>(n));
  }
  return got;
}

inline void WritePeer(int fd, const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    ssize_t n = write(fd, text.data() + done, text.size() - done);
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
}
