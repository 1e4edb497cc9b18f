#pragma once
// quorixtg-web's command line:
//   quorixtg-web [--listen HOST:PORT] --nodes DIR [OPTIONS] -- DOOR [ARGS...]
// Every option may be given as --name=value or as --name value.
#include <cstddef>
#include <string>
#include <vector>

struct WebOptions {
  std::string Host = "127.0.0.1";
  int Port = 8080;
  std::string NodesDir;  // each caller's node folder is made under it
  std::string PageDir;   // the page's files; empty: the installed ones
  // Origins whose pages may open the door's WebSocket; empty: the server's own.
  std::vector<std::string> Origins;
  int MaxCallers = 50;
  int MaxPerAddress = 4;
  size_t MaxMessageBytes = 4096;
  // The caller's address from X-Forwarded-For, when a reverse proxy on this
  // machine (a loopback peer) sets it.
  bool BehindProxy = false;
  // The door asks each caller's name before the game (--ask-name), as the
  // telnet hosting does; --no-ask-name plays every caller as "Web Guest".
  bool AskName = true;
  std::vector<std::string> Door;  // the door's program and its arguments
  bool Help = false;
  bool Version = false;
};

// Parses args (without the program's name); false with one line in error.
bool ParseWebOptions(const std::vector<std::string>& args, WebOptions& options, std::string& error);
const char* WebUsageText();
