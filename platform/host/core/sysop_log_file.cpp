// Each line is put together first and then written with one write() on a
// descriptor opened with O_APPEND, so that lines from nodes sharing the
// file never mix and never overwrite each other.
#include "platform/host/core/sysop_log_file.h"
#include "platform/console/cp437.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string_view>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/dos/sysop_log.h"

namespace {

// A line longer than this is cut: one event is one readable line.
constexpr size_t MaxLogLine = 2000;

int LogFd = -1;
std::string NodeFolder;

std::string Now() {
  std::time_t t = std::time(nullptr);
  std::tm local = {};
  localtime_r(&t, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
  return text;
}

void WriteLogLine(const std::string& event) {
  std::string line = ControlBytesShown(Now() + " " + NodeFolder + " " + event);
  if (line.size() > MaxLogLine) {
    size_t cut = MaxLogLine - 3;
    while (cut > 0 && (static_cast<unsigned char>(line[cut]) & 0xC0) == 0x80) --cut;
    line = line.substr(0, cut) + "...";
  }
  line += '\n';
  // One write or none: a write cut short by a full disk is not finished by
  // a second, which could land after another node's line.
  while (write(LogFd, line.data(), line.size()) < 0 && errno == EINTR) {
  }
}

}  // namespace

std::string ErrorReason(const std::string& line) {
  constexpr std::string_view Program = "quorixtg: ";
  std::string_view what(line);
  if (what.substr(0, Program.size()) == Program) what.remove_prefix(Program.size());
  return "error: " + std::string(what);
}

bool OpenSysopLog(const std::string& path, std::string& error) {
  // O_NONBLOCK: a FIFO with no reader fails here instead of hanging the node.
  int fd =
      open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0666);
  if (fd < 0) {
    error = "--log=" + path + ": " + std::strerror(errno);
    return false;
  }
  struct stat info = {};
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    close(fd);
    error = "--log=" + path + ": not a regular file";
    return false;
  }
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  char* cwd = getcwd(nullptr, 0);
  NodeFolder = cwd ? cwd : ".";
  std::free(cwd);
  if (LogFd >= 0) close(LogFd);
  LogFd = fd;
  SetSysopLogWriter(WriteLogLine);
  return true;
}
