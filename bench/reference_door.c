/* The reference for the door's figures: the least a process must do to
 * answer a caller as the door does. It sleeps in poll() on the caller's
 * socket (descriptor 3) with the door's 50 ms bound; at start, and after
 * each key, it writes the next screen; each key gets the reply first. The
 * reply and the screen are the door's own bytes, from the two files named
 * on the command line. With descriptor 4 open (a local screen) every byte
 * the caller gets goes there too, after the caller's.
 * Usage: qx_reference_door REPLY-FILE SCREEN-FILE */
#include <fcntl.h>
#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

static char* slurp(const char* path, size_t* length) {
  FILE* f = fopen(path, "rb");
  if (!f) return NULL;
  char* data = NULL;
  size_t size = 0, used = 0, n;
  char chunk[4096];
  while ((n = fread(chunk, 1, sizeof chunk, f)) > 0) {
    if (used + n > size) {
      size = (used + n) * 2;
      data = realloc(data, size);
      if (!data) return NULL;
    }
    for (size_t i = 0; i < n; ++i) data[used + i] = chunk[i];
    used += n;
  }
  fclose(f);
  *length = used;
  return data ? data : calloc(1, 1);
}

static int put(int fd, const char* data, size_t length) {
  while (length > 0) {
    ssize_t n = write(fd, data, length);
    if (n <= 0) return -1;
    data += n;
    length -= (size_t)n;
  }
  return 0;
}

static int send_both(int local, const char* a, size_t an, const char* b, size_t bn) {
  if (put(3, a, an) != 0 || put(3, b, bn) != 0) return -1;
  if (local >= 0 && (put(local, a, an) != 0 || put(local, b, bn) != 0)) return -1;
  return 0;
}

int main(int argc, char** argv) {
  if (argc != 3) {
    fprintf(stderr, "usage: qx_reference_door REPLY-FILE SCREEN-FILE\n");
    return 2;
  }
  size_t replyLength = 0, screenLength = 0;
  char* reply = slurp(argv[1], &replyLength);
  char* screen = slurp(argv[2], &screenLength);
  if (!reply || !screen) {
    fprintf(stderr, "qx_reference_door: cannot read %s or %s\n", argv[1], argv[2]);
    return 2;
  }
  int local = fcntl(4, F_GETFD) != -1 ? 4 : -1;
  if (send_both(local, "", 0, screen, screenLength) != 0) return 0;
  for (;;) {
    struct pollfd p = {3, POLLIN, 0};
    if (poll(&p, 1, 50) <= 0) continue;
    char keys[256];
    ssize_t n = read(3, keys, sizeof keys);
    if (n <= 0) return 0;
    if (send_both(local, reply, replyLength, screen, screenLength) != 0) return 0;
  }
}
