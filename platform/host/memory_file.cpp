// Files served from memory: memfd_create, and the descriptor's /proc name
// standing in for the door's name of the file.
#ifndef _GNU_SOURCE
#define _GNU_SOURCE  // memfd_create
#endif
#include "platform/host/memory_file.h"

#include <cerrno>
#include <cstring>

#include <sys/mman.h>
#include <unistd.h>

#include "platform/dos/stand_in_files.h"

bool ServeFileFromMemory(const std::string& text, const char* name, std::string& error) {
  int fd = memfd_create(name, MFD_CLOEXEC);
  if (fd < 0) {
    error = std::string("cannot make ") + name + " in memory: " + std::strerror(errno);
    return false;
  }
  size_t done = 0;
  while (done < text.size()) {
    ssize_t put = write(fd, text.data() + done, text.size() - done);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) {
      error = std::string("cannot write ") + name + " in memory: " + std::strerror(errno);
      close(fd);
      return false;
    }
    done += static_cast<size_t>(put);
  }
  // The descriptor stays open for the whole run: its /proc name is the file.
  StandInFile(name, "/proc/self/fd/" + std::to_string(fd));
  return true;
}
