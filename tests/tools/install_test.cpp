// cmake --install: the programs, the question file, the man pages, the docs
// and the systemd recipe where a Linux user looks for them, each of them
// working from there, and the recipe naming the prefix it was installed at.
#include <filesystem>
#include <fstream>
#include <regex>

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
      "usr/bin/quorixtg-topten",
      "usr/share/games/quorixtg/QUORIXTG.DAT",
      "usr/share/games/quorixtg/questions.txt",
      "usr/share/man/man6/quorixtg.6.gz",
      "usr/share/man/man1/quorixtg-questions.1.gz",
      "usr/share/man/man1/quorixtg-dropfile.1.gz",
      "usr/share/man/man1/quorixtg-topten.1.gz",
      "usr/share/doc/quorixtg/sysop.md",
      "usr/share/doc/quorixtg/questions.md",
      "usr/lib/systemd/system/quorixtg-telnet.socket",
      "usr/lib/systemd/system/quorixtg-telnet@.service",
      "usr/lib/systemd/system/quorixtg-topten-archive@.service",
      "usr/lib/systemd/system/quorixtg-topten-archive@.timer",
      "usr/lib/sysusers.d/quorixtg.conf",
      "usr/lib/tmpfiles.d/quorixtg.conf",
      "usr/libexec/quorixtg/quorixtg-telnet-node",
  };
  for (const char* file : files) EXPECT_TRUE(Temp->Exists(file)) << file;
  for (const char* tool :
       {"quorixtg", "quorixtg-questions", "quorixtg-dropfile", "quorixtg-topten"}) {
    SCOPED_TRACE(tool);
    EXPECT_EQ(Shell(std::string("usr/bin/") + tool + " --version >out.txt"), 0);
    EXPECT_EQ(Read("out.txt").substr(0, std::string(tool).size() + 5),
              std::string(tool) + " 1.0\n");
  }
  EXPECT_EQ(
      Shell("usr/bin/quorixtg-questions check usr/share/games/quorixtg/QUORIXTG.DAT >out.txt"), 0);
  EXPECT_EQ(Shell("test -x usr/libexec/quorixtg/quorixtg-telnet-node"), 0);
  // The man pages' footers name the project.
  EXPECT_EQ(Shell("zcat usr/share/man/man6/quorixtg.6.gz | grep -qx '.Os QUORIX TRIVIA 1.0'"), 0);
}

// Each prefix a sysop might give: the units and the node script name that
// prefix's paths (never another's), pass systemd-analyze verify in a root
// holding the install and the system's own units, and the service's
// sandbox scores "OK" or better.
TEST_F(Install, TheRecipeNamesItsPrefixAndPassesSystemdAnalyze) {
  if (Shell("command -v systemd-analyze >/dev/null") != 0) {
    GTEST_SKIP() << "no systemd-analyze (Debian's systemd package has it; CI installs it)";
  }
  const std::string prefixes[] = {"/usr", "/usr/local", "/opt/quorixtg"};
  int n = 0;
  for (const std::string& prefix : prefixes) {
    SCOPED_TRACE(prefix);
    const std::string root = Dir + "/root" + std::to_string(n++);
    ASSERT_EQ(Shell("DESTDIR=" + root + " " + QX_CMAKE + " --install " + QX_BINARY_DIR +
                    " --prefix " + prefix + " >install.txt 2>&1"),
              0)
        << Read("install.txt");
    const std::string units = root + prefix + "/lib/systemd/system/";
    const std::string script = root + prefix + "/libexec/quorixtg/quorixtg-telnet-node";
    const std::string service = Read(units.substr(Dir.size() + 1) + "quorixtg-telnet@.service");
    EXPECT_NE(service.find("ExecStart=" + prefix + "/libexec/quorixtg/quorixtg-telnet-node\n"),
              std::string::npos)
        << service;
    const std::string node = Read(script.substr(Dir.size() + 1));
    EXPECT_NE(node.find("\n" + prefix + "/bin/quorixtg --log="), std::string::npos) << node;
    EXPECT_NE(node.find(":-" + prefix + "/share/games/quorixtg}"), std::string::npos) << node;
    EXPECT_EQ(node.find("@QX_"), std::string::npos) << node;
    EXPECT_EQ(service.find("@QX_"), std::string::npos) << service;
    // The system's units (sysinit.target and the rest) beside ours, as a
    // real system's root has them.
    ASSERT_EQ(Shell("mkdir -p " + root + "/usr/lib/systemd/system " + root +
                    "/etc/systemd/system && cp -rn /usr/lib/systemd/system/. " + root +
                    "/usr/lib/systemd/system/"),
              0);
    // systemd looks in /usr/local/lib/systemd/system and /usr/lib itself;
    // units under another prefix are copied into /etc, as the guide says.
    const char* const unitNames[] = {"quorixtg-telnet.socket", "quorixtg-telnet@.service",
                                     "quorixtg-web.service"};
    if (prefix == "/opt/quorixtg") {
      for (const char* unit : unitNames) {
        ASSERT_EQ(Shell("cp " + units + unit + " " + root + "/etc/systemd/system/"), 0);
      }
    }
    for (const char* unit : unitNames) {
      EXPECT_EQ(Shell("systemd-analyze verify --man=no --root=" + root + " " + prefix +
                      "/lib/systemd/system/" + unit + " >verify.txt 2>&1"),
                0)
          << unit << ": " << Read("verify.txt");
    }
    // The monthly archive, an instance for the telnet-port doors' list,
    // naming this prefix's tool.
    const std::string archive =
        Read(units.substr(Dir.size() + 1) + "quorixtg-topten-archive@.service");
    EXPECT_NE(archive.find("ExecStart=" + prefix + "/bin/quorixtg-topten archive %f\n"),
              std::string::npos)
        << archive;
    for (const char* unit :
         {"quorixtg-topten-archive@.service", "quorixtg-topten-archive@.timer"}) {
      if (prefix == "/opt/quorixtg") {
        ASSERT_EQ(Shell("cp " + units + unit + " " + root + "/etc/systemd/system/"), 0);
      }
      const std::string instance =
          std::regex_replace(unit, std::regex("@"), "@var-games-quorixtg-TOPTEN.BBS");
      EXPECT_EQ(Shell("systemd-analyze verify --man=no --root=" + root + " " + instance +
                      " >verify.txt 2>&1"),
                0)
          << instance << ": " << Read("verify.txt");
    }
    // The browser's server names this prefix's programs and page.
    const std::string web = Read(units.substr(Dir.size() + 1) + "quorixtg-web.service");
    EXPECT_NE(web.find("ExecStart=" + prefix +
                       "/bin/quorixtg-web --listen 127.0.0.1:8080 --nodes "
                       "/tmp --page " +
                       prefix + "/share/quorixtg/web "),
              std::string::npos)
        << web;
    EXPECT_NE(web.find(" -- " + prefix + "/bin/quorixtg --log="), std::string::npos) << web;
    for (const char* unit : {"quorixtg-telnet@.service", "quorixtg-web.service"}) {
      ASSERT_EQ(Shell("systemd-analyze security --offline=yes --man=no --root=" + root + " " +
                      unit + " >security.txt 2>&1"),
                0)
          << Read("security.txt");
      const std::string security = Read("security.txt");
      std::smatch band;
      ASSERT_TRUE(std::regex_search(security, band,
                                    std::regex("Overall exposure level for [^:]*: "
                                               "([0-9.]+) ([A-Z]+)")))
          << security;
      EXPECT_TRUE(band[2] == "PERFECT" || band[2] == "SAFE" || band[2] == "OK")
          << unit << ": " << band[0];
    }
  }
}

}  // namespace
