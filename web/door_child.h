#pragma once
// One caller's door: a node folder of its own, the door run there with the
// caller's end of a socket pair as its COM1, and the folder removed once
// the door has ended.
#include <sys/types.h>

#include <string>
#include <vector>

struct DoorChild {
  pid_t Pid = -1;
  int CallerFd = -1;  // the server's end of the caller's line
  std::string NodeDir;
};

// The door's command line: DOOR, the machine options of a browser caller's
// line, then the sysop's ARGS.
std::vector<std::string> DoorCommandLine(const std::vector<std::string>& door, bool askName);

// Makes the node folder under nodesDir and its door information file,
// starts the door there; false with one line in error.
bool StartDoorChild(const std::string& nodesDir, const std::vector<std::string>& door, bool askName,
                    DoorChild& child, std::string& error);

// The door has ended: its node folder goes.
void RemoveNodeFolder(const std::string& nodeDir);
