#pragma once
// One non-blocking read or write on a descriptor, counted the way a
// Transport counts it: the bytes moved, 0 when it would block, -1 when the
// far side has gone. A signal that cuts the call short is retried.
#include <sys/types.h>

#include <cerrno>

// call() is the read, recv, write or send; endAtZero when a result of 0
// bytes is the end of the stream (a read) rather than nothing taken.
template <typename Call>
long TransferOnce(Call call, bool endAtZero) {
  while (true) {
    ssize_t n = call();
    if (n > 0) return n;
    if (n == 0) return endAtZero ? -1 : 0;
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) return 0;
    return -1;
  }
}
