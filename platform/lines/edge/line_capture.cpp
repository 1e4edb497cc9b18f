// A line's capture file through open and write.
#include "platform/lines/edge/line_capture.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

bool LineCapture::Open(std::string& error) {
  if (Path.empty() || Fd >= 0) return true;
  Fd = open(Path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (Fd < 0) {
    error = "cannot open capture file " + Path + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

void LineCapture::Close() {
  Write();
  if (Fd >= 0) close(Fd);
  Fd = -1;
}

void LineCapture::Write() {
  size_t done = 0;
  while (Fd >= 0 && done < Count) {
    ssize_t n = write(Fd, Pending + done, Count - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  Count = 0;
}
