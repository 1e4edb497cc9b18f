#pragma once
// A remote caller for the real binary: the host's door file for a caller on
// a COM port, a free TCP port for a listen line, a plain TCP caller, and the
// door run as a child with its pid and a bounded wait.
#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/support/door_file.h"
#include "tests/support/node_dir.h"

// A TCP port on 127.0.0.1 that nothing listens on right now.
int FreeTcpPort();
// True once something listens on 127.0.0.1:port (read from /proc, so that
// looking does not take the listen line's one caller).
// Gives up at once when `ended` says the door has ended.
bool WaitListening(int port, const std::function<bool()>& ended, int boundSeconds = 20);
// The failure message when nothing listens: the door ends with exitCode
// (-1: still running) before any caller could reach it.
std::string NotListening(int port, int exitCode, const NodeDir& node);

// A caller on a TCP connection; telnet commands from the door are kept in
// Seen as they came (nothing answers them: the door needs no answer).
struct TcpCaller {
  int Fd = -1;
  std::string Seen;
  bool Ended = false;  // the door's side closed the connection
  explicit TcpCaller(int port);
  ~TcpCaller();
  bool Connected() const { return Fd >= 0; }
  // Reads until Seen holds text (since byte `from`) or the bound runs out.
  bool ReadUntil(const std::string& text, int boundSeconds = 30, size_t from = 0);
  // Reads until the door closes the connection; false when it never does.
  bool ReadToEnd(int boundSeconds = 30);
  void Send(const std::string& bytes) const;
  // Types keys at a prompt until `next` comes: keys that arrive before the
  // door has dropped what was typed ahead are lost, as a person's would be.
  bool Type(const std::string& keys, const std::string& next, int boundSeconds = 30);
  void Close();
};

// How a TCP caller reaches the door: the door's own listen line, or the
// BBS taking the call and handing the door the connected socket.
enum class Attach { Listen, Socket };
const char* AttachName(Attach how);

// The command that runs the door with a TCP caller on COM1 at port, the
// line flags (",utf8", ",pace" ...) after the line, the machine options
// before it. The program comes first.
std::vector<std::string> RemoteDoorArgv(Attach how, int port, const std::string& flags,
                                        const std::vector<std::string>& options);
// The door itself with these arguments.
std::vector<std::string> DoorArgv(const std::vector<std::string>& args);

// A program as a child process in the node directory, stdin /dev/null or
// the given descriptors, stderr into .stderr.
pid_t StartProgram(const NodeDir& node, const std::vector<std::string>& argv, int inFd = -1,
                   int outFd = -1, bool newSession = false);
// The child's exit code (128 + n for signal n), or -1 after killing a child
// that had not ended within the bound.
int WaitDoor(pid_t pid, int boundSeconds = 30);
// True while the process exists and is not a zombie.
bool ProcessRunning(pid_t pid);

// The tmux pane with its colours as escape sequences.
std::string CaptureWithColours(const Tmux& term);
// The command line that runs argv under a shell that first writes the
// program's pid to door.pid (the program keeps that pid, through the
// acceptor too); the tmux wrapper writes the exit code after.
std::string ShellCommand(const std::vector<std::string>& argv);
// A number a shell step wrote into a file of the node (bounded wait), or -1.
int ReadNumberFile(const NodeDir& node, const std::string& name, int boundSeconds = 30);
// The pid written by ShellCommand, bounded wait; -1 when it never comes.
pid_t ReadDoorPid(const NodeDir& node, int boundSeconds = 20);
