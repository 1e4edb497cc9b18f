#pragma once
// One line of bench/run's table, as a program with its own main prints it.
#include <cstdio>
#include <string>

namespace nodes {

inline void Row(const std::string& setup, const std::string& figure, const std::string& value,
                const std::string& reference, const std::string& ratio, const std::string& goal,
                const char* verdict) {
  std::printf("ROW\t%s\t%s\t%s\t%s\t%s\t%s\t%s\n", setup.c_str(), figure.c_str(), value.c_str(),
              reference.c_str(), ratio.c_str(), goal.c_str(), verdict);
  std::fflush(stdout);
}

}  // namespace nodes
