#include "text/write_whole.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

bool WriteAll(int fd, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += size_t(n);
  }
  return true;
}

}  // namespace

bool WriteFileWhole(const std::string& path, const std::string& bytes, std::string& error) {
  struct stat target = {};
  if (stat(path.c_str(), &target) == 0 && !S_ISREG(target.st_mode) && !S_ISDIR(target.st_mode)) {
    int fd = open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
    bool whole = fd >= 0 && WriteAll(fd, bytes);
    const int writeError = errno;
    if (fd >= 0) whole = close(fd) == 0 && whole;
    if (!whole) error = path + ": " + std::strerror(writeError);
    return whole;
  }
  const std::string temporary = path + ".tmp";
  // unlink removes a link itself, never what it points to.
  if (unlink(temporary.c_str()) != 0 && errno != ENOENT) {
    error = temporary + ": " + std::strerror(errno);
    return false;
  }
  int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0) {
    error = temporary + ": " + std::strerror(errno);
    return false;
  }
  bool whole = WriteAll(fd, bytes) && fsync(fd) == 0;
  const int writeError = errno;
  whole = close(fd) == 0 && whole;
  if (whole && rename(temporary.c_str(), path.c_str()) == 0) return true;
  error = path + ": " + std::strerror(whole ? errno : writeError);
  unlink(temporary.c_str());
  return false;
}
