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
  for (LineCapture* capture : OpenCaptures) capture->WriteAnyWaiting();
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

void LineCapture::TakeFollowed() {
  const size_t end = Tail->EndIndex();
  if (Fd < 0) {
    TailFrom = end;
    return;
  }
  while (TailFrom < end) {
    const size_t n = std::min(end - TailFrom, Batch - Count);
    std::copy_n(Tail->At(TailFrom), n, Pending + Count);
    Count += n;
    TailFrom += n;
    if (Count == Batch) WritePending();
  }
}

void LineCapture::Write() {
  if (Count == 0 && Tail) {
    WriteFollowed(Tail->EndIndex());
    return;
  }
  Settle();
  WritePending();
}

void LineCapture::WriteFollowed(size_t end) {
  // Only followed bytes wait: written from the queue itself, nearly always
  // in one call.
  const uint8_t* data = Tail->At(TailFrom);
  const size_t length = end - TailFrom;
  TailFrom = end;
  if (Fd < 0) return;
  const ssize_t n = write(Fd, data, length);
  if (n == static_cast<ssize_t>(length)) return;
  // The rest as WriteOut goes on: after a part, or a signal; not after a failure.
  if (n > 0) {
    WriteOut(data + n, length - static_cast<size_t>(n));
  } else if (n < 0 && errno == EINTR) {
    WriteOut(data, length);
  }
}

void LineCapture::WritePending() {
  WriteOut(Pending, Count);
  Count = 0;
}

void LineCapture::WriteOut(const uint8_t* data, size_t length) {
  size_t done = 0;
  while (Fd >= 0 && done < length) {
    ssize_t n = write(Fd, data + done, length - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
}
