// A line's capture file through open and write.
#include "platform/lines/edge/line_capture.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/host/core/host_pump.h"

namespace {

// The open captures: a host pump that finds every agent quiet writes what
// waits in each, as each line would in a pump that moved nothing.
std::vector<LineCapture*> OpenCaptures;

void WriteOpenCaptures() {
  for (LineCapture* capture : OpenCaptures) {
    if (capture->Waiting() > 0) capture->Write();
  }
}

}  // namespace

bool LineCapture::Open(std::string& error) {
  if (Path.empty() || Fd >= 0) return true;
  Fd = open(Path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (Fd < 0) {
    error = "cannot open capture file " + Path + ": " + std::strerror(errno);
    return false;
  }
  if (OpenCaptures.empty()) AddHostQuietWork(WriteOpenCaptures);
  OpenCaptures.push_back(this);
  return true;
}

void LineCapture::Close() {
  Write();
  if (Fd < 0) return;
  close(Fd);
  Fd = -1;
  OpenCaptures.erase(std::remove(OpenCaptures.begin(), OpenCaptures.end(), this),
                     OpenCaptures.end());
  if (OpenCaptures.empty()) RemoveHostQuietWork(WriteOpenCaptures);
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
