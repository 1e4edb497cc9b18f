#pragma once
// A program a test starts as a child process: in its own directory, its
// standard descriptors wired as the test needs, nothing else changed.
#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

// For In, Out and Err: /dev/null, or the test's own descriptor kept.
constexpr int NullFd = -1;
constexpr int KeepFd = -2;

struct ChildStart {
  std::string Dir;                // the child's working directory
  std::vector<std::string> Argv;  // the program (a path, else found on PATH) and its arguments
  int In = NullFd;                // standard input: a descriptor, NullFd or KeepFd
  int Out = NullFd;               // standard output
  int Err = NullFd;               // standard error
  std::string OutFile, ErrFile;   // when set: output or error into this file of Dir, made anew
  bool NewSession = false;        // setsid() first (a terminal opened then becomes its own)
  std::vector<int> Inherit;       // descriptors the program keeps (close-on-exec cleared)
  std::function<void()> InChild;  // runs in the child last, just before the program starts
};

// The child's process id; in the child, exit code 126 when the directory
// cannot be entered and 127 when the program cannot be run. The child is
// held (HoldChild) and ends with the test program.
pid_t StartChild(const ChildStart& start);

// A child still running when the current test ends, whether it passed or
// failed, is sent SIGTERM, then SIGKILL after two seconds, and reaped.
void HoldChild(pid_t pid);
