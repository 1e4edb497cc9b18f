// standin_bbs PORT NODE DOOR ARGS...: a BBS of today as far as a door sees
// it. Takes one telnet caller on 127.0.0.1:PORT, shows its menu, and on D
// writes a lower-case door32.sys in the folder NODE (the caller's socket
// as the comm handle, LF line ends, as a Linux BBS writes it), runs DOOR
// there with the socket inherited, deletes the drop file, and greets the
// caller again at its own prompt. Exits with the door's exit code.
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/e2e_remote/accept/listen_once.h"

namespace {

void Say(int fd, const std::string& text) {
  if (send(fd, text.data(), text.size(), MSG_NOSIGNAL) < 0) std::perror("standin_bbs: send");
}

// Reads the caller's bytes until one of keys comes; false when the caller goes.
bool WaitForKey(int fd, const std::string& keys) {
  char c;
  while (read(fd, &c, 1) == 1)
    if (keys.find(c) != std::string::npos) return true;
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: standin_bbs PORT NODE DOOR ARGS...\n");
    return 2;
  }
  // The caller's socket is kept from the door until the door is run.
  int caller = AcceptOneCaller(std::atoi(argv[1]), "standin_bbs");
  if (caller < 0) return 2;
  fcntl(caller, F_SETFD, FD_CLOEXEC);
  Say(caller, "STAND-IN BBS main menu\r\nD) the trivia door\r\nCommand: ");
  if (!WaitForKey(caller, "Dd")) return 3;

  const std::string node = argv[2];
  const std::string dropFile = node + "/door32.sys";
  const std::string text = "2\n" + std::to_string(caller) +
                           "\n38400\nStand-in BBS 1.0\n7\nAda Lovelace\nCountess\n50\n30\n1\n12\n";
  FILE* out = std::fopen(dropFile.c_str(), "w");
  if (!out || std::fputs(text.c_str(), out) < 0 || std::fclose(out) != 0) {
    std::perror("standin_bbs: door32.sys");
    return 2;
  }
  pid_t door = fork();
  if (door == 0) {
    // The door inherits the caller's socket, as the drop file says.
    fcntl(caller, F_SETFD, 0);
    if (chdir(node.c_str()) != 0) _exit(127);
    execv(argv[3], argv + 3);
    _exit(127);
  }
  int status = 0;
  waitpid(door, &status, 0);
  unlink(dropFile.c_str());
  Say(caller, "\r\nBack at the STAND-IN BBS main menu\r\nCommand: ");
  WaitForKey(caller, "Gg");
  Say(caller, "\r\nGoodbye from the STAND-IN BBS\r\n");
  close(caller);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}
