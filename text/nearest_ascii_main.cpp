// quorixtg-nearest-ascii: the nearest ASCII of the UTF-8 text on standard
// input, on standard output, by ICU's transliterators. The door runs it
// for the characters of a caller's name that code page 437 lacks, so that
// no node maps ICU itself. Exits 1 when ICU gives no transliterator.
#include <cstdio>
#include <string>

#include "text/nearest_ascii.h"

int main() {
  std::string text;
  char buffer[4096];
  size_t n = 0;
  while ((n = std::fread(buffer, 1, sizeof buffer, stdin)) > 0) text.append(buffer, n);
  std::string ascii;
  if (!NearestAscii(text, ascii)) {
    std::fprintf(stderr, "quorixtg-nearest-ascii: ICU gives no transliterator to ASCII\n");
    return 1;
  }
  return std::fwrite(ascii.data(), 1, ascii.size(), stdout) == ascii.size() ? 0 : 1;
}
