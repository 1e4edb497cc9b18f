// Reading a drop file whole, within bounds: the bridge runs unattended in
// the BBS's door script, so a wrong name must give a message, not a hang.
#include <cerrno>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "dropfile/drop_fields.h"
#include "dropfile/drop_files.h"

std::string FindDropFile(const std::string& path) {
  struct stat info = {};
  if (lstat(path.c_str(), &info) == 0) return path;
  size_t slash = path.find_last_of('/');
  std::string folder =
      slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
  std::string name = UpperAscii(slash == std::string::npos ? path : path.substr(slash + 1));
  DIR* dir = opendir(folder.c_str());
  if (!dir) return path;
  std::string found = path;
  while (struct dirent* entry = readdir(dir)) {
    if (UpperAscii(entry->d_name) != name) continue;
    found = slash == std::string::npos ? entry->d_name : path.substr(0, slash + 1) + entry->d_name;
    break;
  }
  closedir(dir);
  return found;
}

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
