// Reading a drop file whole, within bounds: the bridge runs unattended in
// the BBS's door script, so a wrong name must give a message, not a hang.
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "dropfile/drop_files.h"

bool ReadDropFileBytes(const std::string& path, std::string& bytes, std::string& error) {
  // O_NONBLOCK: opening a FIFO with no writer must not wait for one.
  int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    error = std::strerror(errno);
    return false;
  }
  struct stat info = {};
  bool regular = fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
  if (!regular || info.st_size > MaxDropFileBytes) {
    close(fd);
    error = regular ? "larger than 64 KiB: no drop file" : "not a regular file";
    return false;
  }
  bytes.clear();
  char buffer[4096];
  for (;;) {
    ssize_t got = read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      error = std::strerror(errno);
      close(fd);
      return false;
    }
    if (got == 0) break;
    bytes.append(buffer, static_cast<size_t>(got));
    // A file that grows while it is read is held to the same bound.
    if (bytes.size() > static_cast<size_t>(MaxDropFileBytes)) {
      close(fd);
      error = "larger than 64 KiB: no drop file";
      return false;
    }
  }
  close(fd);
  return true;
}
