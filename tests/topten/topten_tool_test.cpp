// quorixtg-topten as a program on real list files: what each command shows
// and writes, the hall of fame over more periods than its bulletin shows,
// a lock another process holds, and the input it refuses.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>

#include "tests/support/node_dir.h"
#include "tests/support/temp_dir.h"

namespace {

const std::string Title = ">>>>>>> QUORIX TRIVIA FOR MORVANE BBS <<<<<<";
const std::string Heading = "             - Top Ten Review -";
const std::string Placeholder = "  0% .................YOUR NAME COULD BE HERE";
const std::string Jane = " 95% ........................JANE DOE..12-05-26";
const std::string John = " 80% ........................JOHN DOE..12-06-26";
// A name with a CP437 letter (8Eh, Ä).
const std::string Jorg = " 70% ............................J\x8eRG..12-07-26";

std::string List(const std::vector<std::string>& entries) {
  std::vector<std::string> lines = {Title, Heading};
  lines.insert(lines.end(), entries.begin(), entries.end());
  lines.resize(12, Placeholder);
  return CrLf(lines);
}

// Each line's colour taken off; empty when a line is not framed in one.
std::string Uncoloured(const std::string& text) {
  std::string plain;
  for (size_t at = 0; at < text.size();) {
    const size_t end = text.find("\r\n", at);
    if (end == std::string::npos) return "";
    const std::string line = text.substr(at, end - at);
    const std::string tail = "\x1b[0;40m";
    if (line.size() < 10 + tail.size() || line.compare(0, 3, "\x1b[3") != 0 ||
        line.compare(4, 6, ";40;1m") != 0 || line.compare(line.size() - 7, 7, tail) != 0)
      return "";
    plain += line.substr(10, line.size() - 17) + "\r\n";
    at = end + 2;
  }
  return plain;
}

class ToptenTool : public testing::Test {
 protected:
  void SetUp() override {
    if (!std::filesystem::exists(Tool)) GTEST_SKIP() << "no " << Tool;
  }
  // The tool run in the directory; its exit code, its output in Out and Err.
  int Run(const std::string& args) {
    const int status =
        std::system(("cd " + Dir.Root + " && " + Tool + " " + args + " >out 2>err").c_str());
    Out = Dir.Read("out");
    Err = Dir.Read("err");
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  const std::string Tool = std::string(QX_BINARY_DIR) + "/topten/quorixtg-topten";
  TempDir Dir;
  std::string Out, Err;
};

TEST_F(ToptenTool, ShowInUtf8OrCp437AndRemoveOnePlace) {
  Dir.Write("BUL.BBS", List({Jane, John, Jorg}));
  ASSERT_EQ(Run("show BUL.BBS"), 0) << Err;
  std::string shown = Title + "\n" + Heading + "\n" + Jane + "\n" + John + "\n" +
                      " 70% ............................J\u00c4RG..12-07-26\n";
  for (int k = 4; k <= 10; ++k) shown += Placeholder + "\n";
  EXPECT_EQ(Out, shown);
  ASSERT_EQ(Run("show --cp437 bul.bbs"), 0) << Err;
  EXPECT_NE(Out.find(Jorg + "\n"), std::string::npos);

  ASSERT_EQ(Run("remove 2 BUL.BBS"), 0) << Err;
  EXPECT_EQ(Out, "BUL.BBS: place 2 taken out: " + John + "\n");
  EXPECT_EQ(Dir.Read("BUL.BBS"), List({Jane, Jorg}));
  EXPECT_EQ(Uncoloured(Dir.Read("BUL.CLR")), List({Jane, Jorg}));
  EXPECT_EQ(Run("remove 3 BUL.BBS"), 1);
  EXPECT_EQ(Err, "quorixtg-topten: BUL.BBS: place 3 holds no entry; nothing was changed\n");
  EXPECT_EQ(Dir.Read("BUL.BBS"), List({Jane, Jorg}));

  // A node's own list, and one not made yet.
  ASSERT_EQ(Run("reset QUORIXTG.TOP"), 0) << Err;
  EXPECT_EQ(Dir.Read("QUORIXTG.TOP"), List({}));
  EXPECT_EQ(Uncoloured(Dir.Read("QUORIXTG.CLR")), List({}));
}

TEST_F(ToptenTool, ArchiveKeepsEveryPeriodAndTheBulletinTheLastTwelve) {
  for (int month = 1; month <= 13; ++month) {
    const std::string day =
        month <= 12 ? "2027-" + std::string(month < 10 ? "0" : "") + std::to_string(month) + "-01"
                    : "2028-01-01";
    const std::string winner = " " + std::to_string(month + 10) +
                               "% .......................MONTH " + (month < 10 ? "0" : "") +
                               std::to_string(month) + "..01-01-27";
    Dir.Write("BUL.BBS", List({winner, Jane}));
    ASSERT_EQ(Run("archive --date=" + day + " BUL.BBS"), 0) << Err;
    EXPECT_EQ(Out,
              "BUL.BBS: 2 winners archived in BUL.HAL\nBUL.BBS: every place the placeholder\n");
    EXPECT_EQ(Dir.Read("BUL.BBS"), List({}));
    EXPECT_EQ(Uncoloured(Dir.Read("BUL.CLR")), List({}));
  }
  const std::string hall = Dir.Read("BUL.HAL");
  EXPECT_EQ(hall.rfind("  Top ten to 01-01-27\r\n", 0), 0u) << hall;
  EXPECT_NE(hall.find("\r\n\r\n  Top ten of 12-01-27 to 01-01-28\r\n 23% "), std::string::npos);
  EXPECT_NE(hall.find("MONTH 01"), std::string::npos);

  const std::string bulletin = Dir.Read("BUL.HOF");
  EXPECT_EQ(Uncoloured(Dir.Read("BUL.HFC")), bulletin);
  EXPECT_EQ(bulletin.rfind(Title + "\r\n              - Hall of Fame -\r\n\r\n", 0), 0u)
      << bulletin;
  // Newest first, the oldest period left out.
  EXPECT_LT(bulletin.find("MONTH 13"), bulletin.find("MONTH 12"));
  EXPECT_LT(bulletin.find("MONTH 03"), bulletin.find("MONTH 02"));
  EXPECT_EQ(bulletin.find("MONTH 01"), std::string::npos);

  // A list already archived (the run stopped before the reset) is not
  // archived twice; an empty one adds nothing.
  Dir.Write("BUL.BBS", List({" 23% .......................MONTH 13..01-01-27", Jane}));
  ASSERT_EQ(Run("archive BUL.BBS"), 0) << Err;
  EXPECT_EQ(Out,
            "BUL.BBS: its winners were in BUL.HAL already\n"
            "BUL.BBS: every place the placeholder\n");
  ASSERT_EQ(Run("archive BUL.BBS"), 0) << Err;
  EXPECT_EQ(Out, "BUL.BBS: no winners to archive\nBUL.BBS: every place the placeholder\n");
  EXPECT_EQ(Dir.Read("BUL.HAL"), hall);
}

TEST_F(ToptenTool, ALockHeldThroughoutTheWaitIsRefusedAndChangesNothing) {
  Dir.Write("BUL.BBS", List({Jane}));
  const int fd = open(Dir.Path("BUL.$LK").c_str(), O_RDWR | O_CREAT, 0644);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(flock(fd, LOCK_EX), 0);
  EXPECT_EQ(Run("reset BUL.BBS"), 1);
  close(fd);
  EXPECT_EQ(Err,
            "quorixtg-topten: BUL.BBS: another node held the update lock throughout the wait; "
            "nothing was changed\n");
  EXPECT_EQ(Dir.Read("BUL.BBS"), List({Jane}));
  EXPECT_FALSE(std::filesystem::exists(Dir.Path("BUL.CLR")));
  // Showing takes no lock.
  EXPECT_EQ(Run("show BUL.BBS"), 0);
}

// A folder standing at a temporary name makes that file impossible to
// write (for root too): the list stays whole as it was, or, when only the
// colour copy is blocked, the list changes and the tool says the copy is
// behind, naming the call that failed.
TEST_F(ToptenTool, AFileThatCannotBeWrittenIsSaidAndTheListStaysWhole) {
  Dir.Write("BUL.BBS", List({Jane}));
  Dir.Write("BUL.CLR", "old colour copy\r\n");
  Dir.Dir("BUL.$TT");
  EXPECT_EQ(Run("reset BUL.BBS"), 1);
  EXPECT_EQ(Err.rfind("quorixtg-topten: BUL.BBS: the list could not be written (create ", 0), 0u)
      << Err;
  EXPECT_NE(Err.find("; nothing was changed\n"), std::string::npos) << Err;
  EXPECT_EQ(Dir.Read("BUL.BBS"), List({Jane}));
  EXPECT_EQ(Dir.Read("BUL.CLR"), "old colour copy\r\n");

  std::filesystem::remove(Dir.Path("BUL.$TT"));
  Dir.Dir("BUL.$CL");
  EXPECT_EQ(Run("reset BUL.BBS"), 1);
  EXPECT_EQ(Out, "BUL.BBS: every place the placeholder\n");
  EXPECT_EQ(Err.rfind("quorixtg-topten: BUL.BBS: the colour copy BUL.CLR could not be written and "
                      "is behind the list (create ",
                      0),
            0u)
      << Err;
  EXPECT_EQ(Dir.Read("BUL.BBS"), List({}));
  EXPECT_EQ(Dir.Read("BUL.CLR"), "old colour copy\r\n");
}

TEST_F(ToptenTool, BadInputIsRefusedWithOneLine) {
  Dir.Write("BUL.BBS", List({Jane}));
  const std::pair<const char*, int> cases[] = {
      {"", 2},
      {"frob BUL.BBS", 2},
      {"remove 0 BUL.BBS", 2},
      {"remove 11 BUL.BBS", 2},
      {"remove x BUL.BBS", 2},
      {"reset", 2},
      {"reset --cp437 BUL.BBS", 2},
      {"--date=2027-13-01 archive BUL.BBS", 2},
      {"--bogus reset BUL.BBS", 2},
      {"reset BUL.TXT", 1},
      {"reset nofolder/BUL.BBS", 1},
  };
  for (const auto& [args, code] : cases) {
    EXPECT_EQ(Run(args), code) << args;
    EXPECT_NE(Err, "") << args;
  }
  EXPECT_EQ(Dir.Read("BUL.BBS"), List({Jane}));
  ASSERT_EQ(Run("--version"), 0);
  EXPECT_EQ(Out, "quorixtg-topten 1.0\n");
  ASSERT_EQ(Run("--help"), 0);
  EXPECT_NE(Out.find("usage: quorixtg-topten show"), std::string::npos);
}

}  // namespace
