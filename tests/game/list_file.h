#pragma once
// The top-ten file as the tests lay it out: the two heading lines, then the
// entries, every line ended by CR LF.
#include <string>
#include <vector>

inline const std::string Title = ">>>>>>> QUORIX TRIVIA FOR MORVANE BBS <<<<<<";
inline const std::string Heading = "             - Top Ten Review -";
inline const std::string Placeholder = "  0% .................YOUR NAME COULD BE HERE";

inline std::string ListFile(const std::vector<std::string>& entries) {
  std::string bytes = Title + "\r\n" + Heading + "\r\n";
  for (const std::string& e : entries) bytes += e + "\r\n";
  return bytes;
}
