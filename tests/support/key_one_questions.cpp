#include "tests/support/key_one_questions.h"

#include <cstdlib>

#include "tests/support/node_dir.h"

const std::string& KeyOneQuestions() {
  static const std::string bytes = [] {
    NodeDir work;
    std::string source;
    for (int i = 0; i < 30; ++i)
      source += "Q Question number " + std::to_string(i + 1) +
                "?\n1 Right\n2 Wrong\n3 Wrong too\n4 Wrong again\nA 1\n\n";
    work.Write("q.txt", source);
    std::string command = std::string(QX_BINARY_DIR) + "/tools/quorixtg-questions build " +
                          work.File("q.txt") + " -o " + work.File("Q.DAT") + " >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0) return std::string();
    return work.Read("Q.DAT");
  }();
  return bytes;
}
