#include "web/door_child.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace {

// A remote caller on COM1 at 38400 with ANSI colour, 30 minutes at level
// 10, as the telnet hosting writes it; the name prompt, when the sysop's
// arguments ask for it, gives the caller's own name.
const char* const DoorInformation[] = {"0", "Web Guest", "",     "",   "38400", "1",    "",
                                       "",  "",          "TRUE", "10", "",      "",     "30",
                                       "",  "",          "",     "",   "TRUE",  "38400"};

bool WriteDoorInformation(const std::string& nodeDir) {
  std::ofstream file(nodeDir + "/MVDOORS.DAT", std::ios::binary);
  for (const char* line : DoorInformation) file << line << "\r\n";
  return bool(file.flush());
}

[[noreturn]] void RunDoor(const std::string& nodeDir, int lineFd,
                          const std::vector<std::string>& door, bool askName) {
  // The door gets the caller's line as fd 3, nothing of the server's
  // terminal, and the signals' default actions.
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  for (int s : {SIGCHLD, SIGPIPE, SIGTERM, SIGINT, SIGHUP}) signal(s, SIG_DFL);
  setsid();
  const int null = open("/dev/null", O_RDWR);
  if (null < 0 || dup2(null, STDIN_FILENO) < 0 || dup2(null, STDOUT_FILENO) < 0 ||
      dup2(lineFd, 3) < 0 || fcntl(3, F_SETFD, 0) != 0 || chdir(nodeDir.c_str()) != 0) {
    _exit(127);
  }
  closefrom(4);
  std::vector<std::string> words = DoorCommandLine(door, askName);
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  execvp(argv[0], argv.data());
  std::fprintf(stderr, "quorixtg-web: cannot run %s: %s\n", argv[0], std::strerror(errno));
  _exit(127);
}

}  // namespace

std::vector<std::string> DoorCommandLine(const std::vector<std::string>& door, bool askName) {
  std::vector<std::string> words = {door.front(), "--com1=socket:3,raw,utf8", "--console=none"};
  if (askName) words.push_back("--ask-name");
  words.insert(words.end(), door.begin() + 1, door.end());
  return words;
}

bool StartDoorChild(const std::string& nodesDir, const std::vector<std::string>& door, bool askName,
                    DoorChild& child, std::string& error) {
  std::string pattern = nodesDir + "/node.XXXXXX";
  if (!mkdtemp(pattern.data())) {
    error = "cannot make a node folder in " + nodesDir + ": " + std::strerror(errno);
    return false;
  }
  child.NodeDir = pattern;
  if (!WriteDoorInformation(child.NodeDir)) {
    error = "cannot write the door information file in " + child.NodeDir;
    RemoveNodeFolder(child.NodeDir);
    return false;
  }
  int pair[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) {
    error = std::string("cannot make the caller's line: ") + std::strerror(errno);
    RemoveNodeFolder(child.NodeDir);
    return false;
  }
  child.Pid = fork();
  if (child.Pid == 0) RunDoor(child.NodeDir, pair[1], door, askName);
  close(pair[1]);
  if (child.Pid < 0) {
    error = std::string("cannot start the door: ") + std::strerror(errno);
    close(pair[0]);
    RemoveNodeFolder(child.NodeDir);
    return false;
  }
  child.CallerFd = pair[0];
  return true;
}

void RemoveNodeFolder(const std::string& nodeDir) {
  std::error_code ignored;
  std::filesystem::remove_all(nodeDir, ignored);
}
