// The real binary on a file that opens but cannot be read (a link to
// /proc/self/mem: every read fails with EIO): the door stops with "I/O
// error 30 reading NAME" and exit code 30, and writes nothing.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/support/node_dir.h"

namespace {

TEST(ReadFailure, AnUnreadableFileThatOpensIsTheFatalStop) {
  const struct {
    const char* Name;
    std::vector<std::string> Params;
  } cases[] = {
      {"MVDOORS.DAT", {}},
      {"QUORIXTG.LMT", {"/L"}},
      {"QUORIXTG.TOP", {"/L"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    NodeDir node;
    ASSERT_EQ(symlink("/proc/self/mem", node.File(c.Name).c_str()), 0);
    std::vector<std::string> args = {"--console=none", "--clock=virtual", "--screen=screen.txt"};
    args.insert(args.end(), c.Params.begin(), c.Params.end());
    RunResult r = RunQuorix(node, args);
    EXPECT_EQ(r.ExitCode, 30) << r.Err;
    const std::string screen = node.Read("screen.txt");
    EXPECT_NE(screen.find(std::string("I/O error 30 reading ") + c.Name), std::string::npos)
        << screen;
    EXPECT_EQ(screen.find("Do you want ANSI"), std::string::npos) << "no game was played";
    EXPECT_FALSE(node.Exists("QUORIXTG.CLR"));
    if (std::string(c.Name) == "QUORIXTG.TOP") {
      char target[64] = {};
      readlink(node.File(c.Name).c_str(), target, sizeof target - 1);
      EXPECT_STREQ(target, "/proc/self/mem") << "the list was replaced";
    } else {
      EXPECT_FALSE(node.Exists("QUORIXTG.TOP"));
    }
  }
}

}  // namespace
