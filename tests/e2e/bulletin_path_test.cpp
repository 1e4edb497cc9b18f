// The /P base as a sysop gives it: "/" between folders, the longest base
// that names the files whole, bases that reading cut or that cannot name
// the list, and folders that cannot be used, said to the sysop while the
// caller plays.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "tests/e2e/headless.h"
#include "tests/support/node_dir.h"

namespace {

// A node whose drive C: is the folder "drive" inside it.
struct DriveNode {
  NodeDir Node;
  std::string Drive = Node.File("drive");
  DriveNode() { std::filesystem::create_directories(Drive); }
  std::vector<std::string> Args(const std::string& base) const {
    return With(kHeadless, {"--drive=C:" + Drive, "/L", "/P", base});
  }
  std::vector<std::string> FilesOnTheDrive() const {
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(Drive))
      if (!entry.is_directory()) files.push_back(entry.path().string().substr(Drive.size() + 1));
    return files;
  }
};

const std::string EnterTheList = GameScript('n', 20, '2') + "expect ENTER key\nsend \\r\n";

TEST(BulletinPath, SlashesSeparateFoldersAndTheLongestBaseKeepsWholeNames) {
  const std::string folder60(48, 'D');
  const struct {
    const char* Name;
    std::string Folder, Base, Files;
  } cases[] = {
      {"slashes", "DISPLAY", "C:/DISPLAY/X", "DISPLAY/X"},
      {"60 characters", folder60, "C:\\" + folder60 + "\\NAME1234", folder60 + "/NAME1234"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    ASSERT_LE(c.Base.size(), 60u);
    DriveNode node;
    std::filesystem::create_directories(node.Drive + "/" + c.Folder);
    node.Node.Write("keys.txt", EnterTheList);
    RunResult r = RunQuorix(node.Node, node.Args(c.Base));
    ASSERT_EQ(r.ExitCode, 0) << r.Err;
    EXPECT_EQ(r.Err, "");
    std::vector<std::string> files = node.FilesOnTheDrive();
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files,
              (std::vector<std::string>{c.Files + ".$LK", c.Files + ".BBS", c.Files + ".CLR"}));
    EXPECT_NE(node.Node.Read("drive/" + c.Files + ".BBS").find("LOCAL USAGE"), std::string::npos);
  }
}

// Twenty answers, then quit; the colour question only when there is a list.
std::string TwentyAnswers(bool list) {
  return list ? EnterTheList
              : GameScript('n', 20, '2').substr(std::string("expect [y/n]\nsend n\n").size());
}

// A /P that reading cut is said, naming the base the door uses; a base that
// names no file or is too long costs the list, never the game. Each is said
// once on standard error and in the sysop's log.
TEST(BulletinPath, ACutOrUnusableBaseIsSaidAndTheCallerPlaysOn) {
  const std::string b70(70, 'B'), d63(63, 'D'), d70(70, 'D');
  const struct {
    const char* Name;
    std::string Param;
    std::vector<std::string> Said;  // the lines, without "quorixtg: "
    std::string Files;              // the list's files on the drive, without extension; "" none
  } cases[] = {
      {"a folder",
       "C:\\DISPLAY\\",
       {"/P C:\\DISPLAY\\: a folder with no file name; give one, as in C:\\MV\\DISPLAY\\DORBUL1; "
        "callers play without a list"},
       ""},
      {"a folder with slashes",
       "c:/display/",
       {"/P C:/DISPLAY/: a folder with no file name; give one, as in C:\\MV\\DISPLAY\\DORBUL1; "
        "callers play without a list"},
       ""},
      {"a drive",
       "C:",
       {"/P C:: a folder with no file name; give one, as in C:\\MV\\DISPLAY\\DORBUL1; callers "
        "play without a list"},
       ""},
      {"61 characters",
       "C:\\" + std::string(49, 'D') + "\\NAME1234",
       {"/P C:\\" + std::string(49, 'D') +
        "\\NAME1234: 61 characters; the list's files need a base of at most 60; callers play "
        "without a list"},
       ""},
      {"the longest base /P gives",
       "C:\\" + d63 + "\\LONGNAME.TXT",
       {"/P C:\\" + d63 +
        "\\LONGNAME: 75 characters; the list's files need a base of at most 60; callers play "
        "without a list"},
       ""},
      {"a name of more than 8",
       "c:\\display\\dorbulletin.txt",
       {"/P C:\\DISPLAY\\DORBULLETIN.TXT: cut to the base C:\\DISPLAY\\DORBULLE (its name 8)"},
       "DISPLAY/DORBULLE"},
      {"over 79 characters",
       "C:\\DISPLAY\\" + b70 + "\\LIST",
       {"/P C:\\DISPLAY\\" + b70 +
        "\\LIST: cut to the base C:\\DISPLAY\\BBBBBBBB (the parameter holds 79 characters, its "
        "name 8)"},
       "DISPLAY/BBBBBBBB"},
      {"a folder part of more than 67, then too long",
       "C:\\" + d70 + "\\X",
       {"/P C:\\" + d70 + "\\X: cut to the base C:\\" + d70.substr(0, 64) +
            "X (its folder part 67)",
        "/P C:\\" + d70.substr(0, 64) +
            "X: 68 characters; the list's files need a base of at most 60; callers play without "
            "a list"},
       ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    DriveNode node;
    std::filesystem::create_directories(node.Drive + "/DISPLAY");
    const bool list = !c.Files.empty();
    node.Node.Write("keys.txt", TwentyAnswers(list));
    std::vector<std::string> args = node.Args(c.Param);
    args.insert(args.begin(), "--log=" + node.Node.File("log.txt"));
    RunResult r = RunQuorix(node.Node, args);
    EXPECT_EQ(r.ExitCode, 0) << r.Err;
    std::string said;
    for (const std::string& line : c.Said) said += "quorixtg: " + line + "\n";
    EXPECT_EQ(r.Err, said);
    const std::string log = node.Node.Read("log.txt");
    for (const std::string& line : c.Said)
      EXPECT_NE(log.find(line + "\n"), std::string::npos) << log;
    const std::string screen = node.Node.Read("screen.txt");
    EXPECT_NE(screen.find("Thank you for playing"), std::string::npos) << screen;
    std::vector<std::string> files = node.FilesOnTheDrive();
    std::sort(files.begin(), files.end());
    if (list) {
      EXPECT_EQ(files,
                (std::vector<std::string>{c.Files + ".$LK", c.Files + ".BBS", c.Files + ".CLR"}));
    } else {
      EXPECT_TRUE(files.empty()) << files.front();
      EXPECT_FALSE(node.Node.Exists("QUORIXTG.TOP"));
      EXPECT_NE(log.find("top ten not stored"), std::string::npos) << log;
    }
  }
}

TEST(BulletinPath, AFolderThatCannotBeUsedIsSaidAndTheCallerPlaysWithoutAList) {
  DriveNode probe;
  const std::string parent = std::filesystem::path(probe.Node.Path).parent_path().string();
  const struct {
    const char* Name;
    std::string Base;
    bool Drive;
    std::string HostPath, Why;
  } cases[] = {
      {"an unmapped drive", "T:\\X", true, "", "drive T: is not mapped"},
      {"a missing folder", "C:\\NOPE\\X", true, "/drive/NOPE/X.BBS", "there is no folder "},
      {"a climb out of the node folder", "..\\X", false, parent + "/X.BBS", "climbs out of "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    DriveNode node;
    node.Node.Write("keys.txt", "expect Enter Answer\nsend q\n");
    std::vector<std::string> args = node.Args(c.Base);
    if (!c.Drive) args = With(kHeadless, {"/L", "/P", c.Base});
    RunResult r = RunQuorix(node.Node, args);
    EXPECT_EQ(r.ExitCode, 0) << r.Err;
    EXPECT_EQ(r.Err.find('\n'), r.Err.size() - 1) << "one line: " << r.Err;
    std::string list = c.Base + ".BBS";
    EXPECT_EQ(r.Err.rfind("quorixtg: /P " + c.Base + ": the list " + list, 0), 0u) << r.Err;
    EXPECT_NE(r.Err.find(c.Why), std::string::npos) << r.Err;
    if (!c.HostPath.empty()) {
      const std::string hostPath =
          c.Drive ? node.Drive.substr(0, node.Drive.size() - 6) + c.HostPath : c.HostPath;
      EXPECT_NE(r.Err.find("(" + hostPath + ")"), std::string::npos) << r.Err;
    }
    const std::string screen = node.Node.Read("screen.txt");
    EXPECT_NE(screen.find("Thank you for playing"), std::string::npos) << screen;
    EXPECT_EQ(screen.find("[y/n]"), std::string::npos) << "no list, so no colour question";
  }
}

}  // namespace
