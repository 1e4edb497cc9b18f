#include "web/web_options.h"

#include <charconv>

namespace {

bool ReadNumber(const std::string& text, long low, long high, long& value) {
  const char* end = text.data() + text.size();
  auto [stop, status] = std::from_chars(text.data(), end, value);
  return status == std::errc() && stop == end && !text.empty() && value >= low && value <= high;
}

bool ReadListen(const std::string& text, WebOptions& options) {
  const size_t colon = text.rfind(':');
  if (colon == std::string::npos) return false;
  long port = 0;
  if (!ReadNumber(text.substr(colon + 1), 0, 65535, port)) return false;
  std::string host = text.substr(0, colon);
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']')
    host = host.substr(1, host.size() - 2);
  if (host.empty()) return false;
  options.Host = host;
  options.Port = int(port);
  return true;
}

// An origin as a browser sends it: scheme://host[:port], nothing after.
bool ValidOrigin(const std::string& origin) {
  const size_t scheme = origin.find("://");
  if (scheme == std::string::npos) return false;
  const std::string name = origin.substr(0, scheme);
  if (name != "http" && name != "https") return false;
  const std::string rest = origin.substr(scheme + 3);
  return !rest.empty() && rest.find('/') == std::string::npos;
}

}  // namespace

const char* WebUsageText() {
  return "usage: quorixtg-web [--listen HOST:PORT] --nodes DIR [OPTIONS] -- DOOR [ARGS...]\n"
         "Serves QUORIX TRIVIA's page and runs one door for each browser that opens\n"
         "its WebSocket: DOOR ARGS in a node folder of its own under DIR, with the\n"
         "caller on COM1 (the door's machine options --com1=socket:3,raw,utf8\n"
         "--console=none --ask-name come first, then ARGS).\n"
         "  --listen HOST:PORT      where to serve (default 127.0.0.1:8080; port 0: any)\n"
         "  --nodes DIR             the folder the callers' node folders are made in\n"
         "  --origin URL            a page origin that may open the WebSocket, such as\n"
         "                          https://bbs.example.org (repeatable; default the\n"
         "                          server's own address)\n"
         "  --max-callers N         callers at once (default 50)\n"
         "  --max-per-address N     callers at once from one address (default 4)\n"
         "  --max-message BYTES     the largest message a browser may send (default 4096)\n"
         "  --no-ask-name           the door does not ask the caller's name\n"
         "  --behind-proxy          take the caller's address from X-Forwarded-For\n"
         "                          when the connection comes from this machine\n"
         "  --page DIR              the page's files (default the installed ones)\n"
         "  --help, --version\n";
}

bool ParseWebOptions(const std::vector<std::string>& args, WebOptions& options,
                     std::string& error) {
  size_t i = 0;
  auto value = [&](const std::string& arg, const std::string& name, std::string& out) {
    if (arg.rfind(name + "=", 0) == 0) {
      out = arg.substr(name.size() + 1);
      return true;
    }
    if (arg == name && i + 1 < args.size()) {
      out = args[++i];
      return true;
    }
    return false;
  };
  for (; i < args.size(); ++i) {
    const std::string& arg = args[i];
    std::string text;
    long number = 0;
    if (arg == "--") {
      options.Door.assign(args.begin() + long(i) + 1, args.end());
      break;
    } else if (arg == "--help") {
      options.Help = true;
      return true;
    } else if (arg == "--version") {
      options.Version = true;
      return true;
    } else if (arg == "--behind-proxy") {
      options.BehindProxy = true;
    } else if (arg == "--no-ask-name") {
      options.AskName = false;
    } else if (value(arg, "--listen", text)) {
      if (!ReadListen(text, options)) {
        error = "--listen: give HOST:PORT, such as 127.0.0.1:8080, not '" + text + "'";
        return false;
      }
    } else if (value(arg, "--nodes", text)) {
      options.NodesDir = text;
    } else if (value(arg, "--page", text)) {
      options.PageDir = text;
    } else if (value(arg, "--origin", text)) {
      if (!ValidOrigin(text)) {
        error = "--origin: give scheme://host[:port], such as https://bbs.example.org, not '" +
                text + "'";
        return false;
      }
      options.Origins.push_back(text);
    } else if (value(arg, "--max-callers", text)) {
      if (!ReadNumber(text, 1, 10000, number)) {
        error = "--max-callers: give a number from 1 to 10000, not '" + text + "'";
        return false;
      }
      options.MaxCallers = int(number);
    } else if (value(arg, "--max-per-address", text)) {
      if (!ReadNumber(text, 1, 10000, number)) {
        error = "--max-per-address: give a number from 1 to 10000, not '" + text + "'";
        return false;
      }
      options.MaxPerAddress = int(number);
    } else if (value(arg, "--max-message", text)) {
      if (!ReadNumber(text, 16, 1 << 20, number)) {
        error = "--max-message: give a number of bytes from 16 to 1048576, not '" + text + "'";
        return false;
      }
      options.MaxMessageBytes = size_t(number);
    } else {
      error = "unknown option '" + arg + "' (the door and its arguments come after --)";
      return false;
    }
  }
  if (options.NodesDir.empty()) {
    error = "--nodes DIR is needed: the folder each caller's node folder is made in";
    return false;
  }
  if (options.Door.empty()) {
    error = "the door to run is missing: give it after --, such as -- quorixtg /P C:\\TOPTEN";
    return false;
  }
  return true;
}
