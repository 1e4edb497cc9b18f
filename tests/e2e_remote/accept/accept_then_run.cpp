// accept_then_run PORT PROGRAM ARGS...: the BBS's way of handing a caller to
// the door. Listens on 127.0.0.1:PORT, takes one caller, then runs PROGRAM
// with "@FD@" in its arguments replaced by the connected socket's number.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: accept_then_run PORT PROGRAM ARGS...\n");
    return 2;
  }
  int listener = socket(AF_INET, SOCK_STREAM, 0);
  int yes = 1;
  setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(std::atoi(argv[1])));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(listener, 1) != 0) {
    std::perror("accept_then_run: listen");
    return 2;
  }
  int caller = accept(listener, nullptr, nullptr);
  if (caller < 0) {
    std::perror("accept_then_run: accept");
    return 2;
  }
  close(listener);
  std::vector<std::string> args(argv + 2, argv + argc);
  for (std::string& arg : args)
    for (size_t at = arg.find("@FD@"); at != std::string::npos; at = arg.find("@FD@"))
      arg.replace(at, 4, std::to_string(caller));
  std::vector<char*> execArgs;
  for (std::string& arg : args) execArgs.push_back(arg.data());
  execArgs.push_back(nullptr);
  execv(execArgs[0], execArgs.data());
  std::perror("accept_then_run: exec");
  return 2;
}
