#pragma once
// Children that each add one to a four-byte counter file again and again,
// each time while they hold some exclusion: were two ever let through at
// once, counts would be lost.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <string>

#include "platform/dos/files.h"
#include "tests/support/child.h"
#include "tests/support/temp_dir.h"

// One count, through a handle open on the counter for reading and writing.
inline void AddOneToCounter(uint16_t handle) {
  uint32_t value = 0, position;
  uint16_t done;
  DosRead(handle, &value, sizeof value, done);
  ++value;
  DosSeek(handle, 0, 0, position);
  DosWrite(handle, &value, sizeof value, done);
}

// Tries take until it succeeds. A child that has not had its turn after
// 30 s of real time ends with exit code 3: an exclusion never let go fails
// the test instead of holding it.
template <typename Take>
void TakeTurn(Take take) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!take()) {
    if (std::chrono::steady_clock::now() > deadline) _exit(3);
  }
}

// Three children run countRounds(300), which counts that many times and
// ends the child; the counter file in tree then holds every count.
inline void ExpectChildrenKeepEveryCount(const TempDir& tree, const std::string& counter,
                                         void (*countRounds)(int rounds)) {
  tree.Write(counter, std::string(4, '\0'));
  const int children = 3, rounds = 300;
  pid_t pids[children];
  for (pid_t& pid : pids) {
    pid = fork();
    if (pid == 0) countRounds(rounds);
    HoldChild(pid);
  }
  for (pid_t pid : pids) {
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  std::string data = tree.Read(counter);
  ASSERT_EQ(data.size(), 4u);
  uint32_t value;
  std::memcpy(&value, data.data(), 4);
  EXPECT_EQ(value, uint32_t(children * rounds));
}
