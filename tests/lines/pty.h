#pragma once
// A pseudo-terminal pair for line tests: the test holds the master, a line
// opens the slave by its name.
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>

struct Pty {
  Pty() {
    Master = posix_openpt(O_RDWR | O_NOCTTY);
    if (Master < 0 || grantpt(Master) != 0 || unlockpt(Master) != 0) return;
    Name = ptsname(Master);
  }
  ~Pty() {
    if (Master >= 0) close(Master);
  }
  void CloseMaster() {
    close(Master);
    Master = -1;
  }
  int Master = -1;
  std::string Name;
};
