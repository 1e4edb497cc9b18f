// Two BBS entries for two subjects, end to end: question files of one
// subject each built from one source by the question tool, a whole game on
// each entry through --questions= with a list of its own, and the lists
// then read and archived by the top-ten tool.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/e2e/headless.h"
#include "tests/support/node_dir.h"

namespace {

// Ten questions of each subject, in turn; the right answer always 1.
std::string MixedSource() {
  std::string source = "# Two subjects, mixed through the file.\n";
  for (int i = 1; i <= 10; ++i) {
    for (const char* subject : {"Science", "History"}) {
      source += std::string("\n# ") + subject + (i % 3 ? "" : ", hard") + "\nQ " + subject +
                " question " + std::to_string(i) + "?\n1 Right\n2 Wrong\n3 Also wrong\n4 No\nA 1\n";
    }
  }
  return source;
}

// Twenty right answers, each question's screen kept, then Q, and ENTER
// under the list the caller has entered.
std::string WholeGame() {
  std::string keys = "expect [y/n]\nsend n\n";
  for (int i = 1; i <= 20; ++i)
    keys += "expect Enter Answer\nscreen q" + std::to_string(i) + ".txt\nsend 1\n";
  return keys + "expect Enter Answer\nsend q\nexpect TOP TEN WINNERS\nexpect continue\nsend \\r\n";
}

int Shell(const std::string& command) {
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(SubjectEntries, EachEntryPlaysItsSubjectAndKeepsItsOwnList) {
  const std::string tools = std::string(QX_BINARY_DIR);
  NodeDir bbs;
  std::filesystem::create_directory(bbs.File("display"));
  bbs.Write("questions.txt", MixedSource());
  for (const char* subject : {"Science", "History"}) {
    ASSERT_EQ(Shell(tools + "/tools/quorixtg-questions build " + bbs.File("questions.txt") +
                    " -o " + bbs.File(std::string(subject) + ".DAT") + " --subject " + subject),
              0);
  }
  const struct {
    const char* Subject;
    const char* Other;
    const char* Base;
  } entries[] = {{"Science", "History", "SCIENCE"}, {"History", "Science", "HISTORY"}};
  for (const auto& entry : entries) {
    SCOPED_TRACE(entry.Subject);
    NodeDir node;
    node.Write("keys.txt", WholeGame());
    const RunResult r = RunQuorix(
        node, With(kHeadless, {"--drive=C:" + bbs.Path,
                               "--questions=" + bbs.File(std::string(entry.Subject) + ".DAT"), "/L",
                               "/P", std::string("C:\\DISPLAY\\") + entry.Base}));
    ASSERT_EQ(r.ExitCode, 0) << r.Err << node.Read("screen.txt");
    for (int i = 1; i <= 20; ++i) {
      const std::string screen = node.Read("q" + std::to_string(i) + ".txt");
      EXPECT_NE(screen.find(std::string(entry.Subject) + " question "), std::string::npos)
          << screen;
      EXPECT_EQ(screen.find(std::string(entry.Other) + " question "), std::string::npos) << screen;
    }
    const std::string list = bbs.Read(std::string("display/") + entry.Base + ".BBS");
    EXPECT_NE(list.find("100% ...................LOCAL USAGE.."), std::string::npos) << list;
  }

  // The top-ten tool on one entry's list leaves the other's alone.
  const std::string science = bbs.File("display/SCIENCE.BBS");
  const std::string history = bbs.Read("display/HISTORY.BBS");
  const std::string topten = tools + "/topten/quorixtg-topten ";
  ASSERT_EQ(Shell(topten + "show " + science + " >" + bbs.File("shown.txt")), 0);
  EXPECT_NE(bbs.Read("shown.txt").find("100% ...................LOCAL USAGE..12-22-26\n"),
            std::string::npos)
      << bbs.Read("shown.txt");
  ASSERT_EQ(Shell(topten + "--date=2027-01-01 archive " + science + " >/dev/null"), 0);
  EXPECT_NE(bbs.Read("display/SCIENCE.HAL").find("  Top ten to 01-01-27\r\n100% "),
            std::string::npos);
  EXPECT_EQ(bbs.Read("display/SCIENCE.BBS").find("LOCAL USAGE"), std::string::npos);
  EXPECT_EQ(bbs.Read("display/HISTORY.BBS"), history);
}

}  // namespace
