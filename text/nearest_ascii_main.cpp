// quorixtg-nearest-ascii: the nearest ASCII of UTF-8 texts, by ICU's
// transliterators. Standard input holds the texts, each ended by a NUL
// byte; standard output gets each one's nearest ASCII, ended the same way.
// The door runs it for the characters of a caller's name that code page 437
// lacks, so that no node maps ICU itself. Exits 1 when ICU gives no
// transliterator.
#include <cstdio>
#include <string>
#include <vector>

#include "text/nearest_ascii.h"

int main() {
  std::string input;
  char buffer[4096];
  size_t n = 0;
  while ((n = std::fread(buffer, 1, sizeof buffer, stdin)) > 0) input.append(buffer, n);
  std::vector<std::string> runs;
  for (size_t at = 0; at < input.size();) {
    size_t end = input.find('\0', at);
    if (end == std::string::npos) end = input.size();
    runs.push_back(input.substr(at, end - at));
    at = end + 1;
  }
  std::vector<std::string> ascii;
  if (!NearestAscii(runs, ascii)) {
    std::fprintf(stderr, "quorixtg-nearest-ascii: ICU gives no transliterator to ASCII\n");
    return 1;
  }
  std::string output;
  for (const std::string& text : ascii) output += text + '\0';
  return std::fwrite(output.data(), 1, output.size(), stdout) == output.size() ? 0 : 1;
}
