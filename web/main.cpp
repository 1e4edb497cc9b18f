// quorixtg-web: QUORIX TRIVIA in a browser, a door for each caller.
#include <sys/stat.h>

#include <cstdio>
#include <string>
#include <vector>

#include "web/web_options.h"
#include "web/web_server.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  WebOptions options;
  std::string error;
  if (!ParseWebOptions(args, options, error)) {
    std::fprintf(stderr, "quorixtg-web: %s\n", error.c_str());
    return 2;
  }
  if (options.Help) {
    std::fputs(WebUsageText(), stdout);
    return 0;
  }
  if (options.Version) {
    std::puts("quorixtg-web " QX_VERSION);
    return 0;
  }
  struct stat info = {};
  if (stat(options.NodesDir.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
    std::fprintf(stderr, "quorixtg-web: --nodes %s: no such folder\n", options.NodesDir.c_str());
    return 2;
  }
  const std::string pageDir = options.PageDir.empty() ? QX_WEB_PAGE_DIR : options.PageDir;
  if (stat((pageDir + "/index.html").c_str(), &info) != 0) {
    std::fprintf(stderr, "quorixtg-web: the page's files are not in %s (give --page DIR)\n",
                 pageDir.c_str());
    return 2;
  }
  return RunWebServer(options, pageDir);
}
