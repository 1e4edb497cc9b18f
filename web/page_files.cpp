#include "web/page_files.h"

#include <fstream>
#include <sstream>

namespace {

struct Served {
  const char* Target;
  const char* File;
  const char* Type;
};

const Served Files[] = {
    {"/", "index.html", "text/html; charset=utf-8"},
    {"/index.html", "index.html", "text/html; charset=utf-8"},
    {"/page.js", "page.js", "text/javascript; charset=utf-8"},
    {"/page.css", "page.css", "text/css; charset=utf-8"},
    {"/xterm.js", "xterm.js", "text/javascript; charset=utf-8"},
    {"/xterm.css", "xterm.css", "text/css; charset=utf-8"},
};

}  // namespace

bool FindPageFile(const std::string& pageDir, const std::string& target, PageFile& file) {
  // The query, if any, names nothing on this server.
  const std::string path = target.substr(0, target.find('?'));
  for (const Served& served : Files) {
    if (path != served.Target) continue;
    std::ifstream in(pageDir + "/" + served.File, std::ios::binary);
    if (!in) return false;
    std::ostringstream bytes;
    bytes << in.rdbuf();
    file.Body = bytes.str();
    file.ContentType = served.Type;
    return true;
  }
  return false;
}
