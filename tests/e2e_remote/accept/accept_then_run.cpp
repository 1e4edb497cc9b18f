// accept_then_run PORT PROGRAM ARGS...: the BBS's way of handing a caller to
// the door. Listens on 127.0.0.1:PORT, takes one caller, then runs PROGRAM
// with "@FD@" in its arguments replaced by the connected socket's number.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/e2e_remote/accept/listen_once.h"

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: accept_then_run PORT PROGRAM ARGS...\n");
    return 2;
  }
  int caller = AcceptOneCaller(std::atoi(argv[1]), "accept_then_run");
  if (caller < 0) return 2;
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
