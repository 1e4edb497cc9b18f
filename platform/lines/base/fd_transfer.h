#pragma once
// One non-blocking read or write on a descriptor, counted the way a
// Transport counts it: the bytes moved, 0 when it would block, -1 when the
// far side has gone. A signal that cuts the call short is retried.
#include <sys/types.h>

#include <cerrno>
#include <cstring>
#include <string>

// call() is the read, recv, write or send; endAtZero when a result of 0
// bytes is the end of the stream (a read) rather than nothing taken. At the
// end, endError (when given) gets the errno that ended it, 0 for the end of
// the stream.
template <typename Call>
long TransferOnce(Call call, bool endAtZero, int* endError = nullptr) {
  while (true) {
    ssize_t n = call();
    if (n > 0) return n;
    if (n == 0 && !endAtZero) return 0;
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return 0;
    if (endError) *endError = n == 0 ? 0 : errno;
    return -1;
  }
}

// Why a connection's transfer ended (endError of TransferOnce), for the
// sysop's log.
inline std::string ConnectionEndText(int endError) {
  switch (endError) {
    case 0:
    case EPIPE:
      return "the caller closed the connection";
    case ECONNRESET:
      return "the connection was reset";
    case ETIMEDOUT:
      return "the connection timed out";
    default:
      return std::string("the connection failed: ") + std::strerror(endError);
  }
}
