// cmake --install: the programs, the question file, the man pages and the
// systemd recipe where a Linux user looks for them, and each of them works
// from there.
#include "tests/tools/tool_dir.h"

namespace {

using Install = ToolDir;

TEST_F(Install, EverythingLandsUnderThePrefixAndWorks) {
  ASSERT_EQ(Shell(std::string(QX_CMAKE) + " --install " + QX_BINARY_DIR + " --prefix " + Dir +
                  "/usr >install.txt 2>&1"),
            0)
      << Read("install.txt");
  const char* const files[] = {
      "usr/bin/quorixtg",
      "usr/bin/quorixtg-questions",
      "usr/bin/quorixtg-dropfile",
      "usr/share/quorixtg/QUORIXTG.DAT",
      "usr/share/man/man6/quorixtg.6",
      "usr/share/man/man1/quorixtg-questions.1",
      "usr/share/man/man1/quorixtg-dropfile.1",
      "usr/share/quorixtg/systemd/quorixtg-telnet.socket",
      "usr/share/quorixtg/systemd/quorixtg-telnet@.service",
      "usr/libexec/quorixtg/quorixtg-telnet-node",
  };
  for (const char* file : files) EXPECT_TRUE(Temp->Exists(file)) << file;
  EXPECT_EQ(Shell("usr/bin/quorixtg --version >out.txt"), 0);
  EXPECT_EQ(Read("out.txt").substr(0, 13), "quorixtg 1.0\n");
  EXPECT_EQ(Shell("usr/bin/quorixtg-questions check usr/share/quorixtg/QUORIXTG.DAT >out.txt"), 0);
  EXPECT_EQ(Shell("usr/bin/quorixtg-dropfile --help >out.txt"), 0);
  EXPECT_EQ(Shell("test -x usr/libexec/quorixtg/quorixtg-telnet-node"), 0);
}

}  // namespace
