#pragma once
// The real door as a child process for fault tests: started with its own
// node directory, an inherited caller socket and resource limits, ended by
// the test, and waited for within a bound of real time.
#include <sys/types.h>

#include <string>
#include <vector>

#include "tests/support/node_dir.h"

struct DoorStart {
  std::vector<std::string> Args;
  int CallerFd = -1;        // a socket the door inherits at the same number
  long FileSizeLimit = -1;  // RLIMIT_FSIZE in bytes, none when negative
  int Uid = -1;             // run as this user and group (through setpriv; needs root)
};

// Starts quorixtg in the directory; stdin /dev/null, stdout and stderr to
// .stdout and .stderr there.
pid_t StartDoor(const NodeDir& dir, const DoorStart& start);

// The exit code (128 + n when signal n ended it), or -1 when the door was
// still running after boundSeconds of real time (it is then killed).
int WaitDoor(pid_t pid, int boundSeconds);

// Waits (bounded, real time) until the file exists.
bool WaitForFile(const std::string& path, int boundSeconds);

// The host's door file for a caller: remote at `rate` on COM1, or local
// play when rate is 0.
std::string DoorFileFor(const std::string& name, int rate);

// A connected TCP pair on the loopback: Door is the end the door gets.
struct TcpCaller {
  int Door = -1, Caller = -1;
  TcpCaller();
  ~TcpCaller();
  // Reads from the caller's end until text has arrived (bounded, real time);
  // what came up to its end is used up, so the next call looks further on.
  bool ReadUntil(const std::string& text, int boundSeconds = 30);
  void Send(const std::string& bytes) const;
  void CloseDoorEnd();
  void Close();  // an orderly close
  void Reset();  // SO_LINGER 0: the door's side gets a reset
  std::string Seen;
};
