// Links at the list's names, through the real binary: one a sysop made
// into the BBS's bulletin folder is followed and kept, one another user
// planted is not followed, and the caller plays on as without a list.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "tests/e2e/headless.h"
#include "tests/support/node_dir.h"

namespace {

constexpr uid_t Nobody = 65534;
const std::string Kept = " 90% ........................KEPT..01-01-26";
const std::string TheList =
    CrLf({">>>>>>> QUORIX TRIVIA FOR MORVANE BBS <<<<<<", "             - Top Ten Review -", Kept});

std::string LinkTarget(const std::string& link) {
  std::error_code error;
  return std::filesystem::read_symlink(link, error).string();
}

TEST(ListLinks, ALinkIsFollowedOnlyWhenItsOwnerIsTheDoorsUserOrTheFoldersOwner) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root, to give links and folders to another user";
  const struct {
    const char* Name;
    const char* Link;  // the name that is a link, into the bulletin folder
    uid_t LinkOwner, FolderOwner;
    bool Followed;
  } cases[] = {
      {"the list, made by the door's user", "QUORIXTG.TOP", 0, 0, true},
      {"the list, made by the folder's owner", "QUORIXTG.TOP", Nobody, Nobody, true},
      {"the list, made by another user", "QUORIXTG.TOP", Nobody, 0, false},
      {"the colour copy, made by another user", "QUORIXTG.CLR", Nobody, 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    NodeDir node;
    const bool isList = std::string(c.Link) == "QUORIXTG.TOP";
    const std::string bulletins = node.File("bulletins");
    std::filesystem::create_directories(bulletins);
    // A file only its owner and group may read: a planted link must not
    // copy it into a list anyone can read.
    const std::string target = bulletins + (isList ? "/QUORIX.BBS" : "/QUORIX.CLR");
    const std::string before = isList ? TheList : "the old colour copy\r\n";
    node.Write("bulletins/" + std::string(isList ? "QUORIX.BBS" : "QUORIX.CLR"), before);
    ASSERT_EQ(chown(target.c_str(), Nobody, Nobody), 0);
    ASSERT_EQ(chmod(target.c_str(), 0640), 0);
    const std::string link = node.File(c.Link);
    ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
    ASSERT_EQ(lchown(link.c_str(), c.LinkOwner, c.LinkOwner), 0);
    ASSERT_EQ(chown(node.Path.c_str(), c.FolderOwner, c.FolderOwner), 0);
    // No list to show: no colour question, no ENTER prompt after the game.
    const bool listShown = c.Followed || !isList;
    const std::string colour = "expect [y/n]\nsend n\n";
    std::string keys = GameScript('n', 20, '2');
    keys = listShown ? keys + "expect ENTER key\nsend \\r\n" : keys.substr(colour.size());
    node.Write("keys.txt", keys);
    RunResult r = RunQuorix(node, With(kHeadless, {"--log=" + node.File("log.txt"), "/L"}));
    EXPECT_EQ(r.ExitCode, 0) << r.Err;

    struct stat st;
    ASSERT_EQ(lstat(link.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode)) << "the link was replaced";
    EXPECT_EQ(LinkTarget(link), target);
    ASSERT_EQ(stat(target.c_str(), &st), 0);
    const std::string log = node.Read("log.txt");
    const std::string screen = node.Read("screen.txt");
    EXPECT_NE(screen.find("Thank you for playing"), std::string::npos) << screen;
    if (c.Followed) {
      EXPECT_EQ(r.Err, "");
      const std::string list = node.Read("bulletins/QUORIX.BBS");
      EXPECT_EQ(list.find(TheList.substr(0, TheList.size() - 2)), 0u) << list;
      EXPECT_NE(list.find("LOCAL USAGE"), std::string::npos) << list;
      // The mode, owner and group the sysop gave the list carry over.
      EXPECT_EQ(st.st_mode & 0777, 0640u);
      EXPECT_EQ(st.st_uid, Nobody);
      EXPECT_EQ(st.st_gid, Nobody);
      continue;
    }
    const std::string said =
        std::string("cannot use ") + c.Link + ": " + link + " is a link owned by ";
    EXPECT_EQ(r.Err.rfind("quorixtg: " + said, 0), 0u) << r.Err;
    EXPECT_NE(r.Err.find("(uid 65534), neither this door's user "), std::string::npos) << r.Err;
    EXPECT_NE(r.Err.find("; not followed\n"), std::string::npos) << r.Err;
    EXPECT_EQ(r.Err.find('\n'), r.Err.size() - 1) << "said once: " << r.Err;
    EXPECT_NE(log.find(said), std::string::npos) << log;
    EXPECT_EQ(node.Read(isList ? "bulletins/QUORIX.BBS" : "bulletins/QUORIX.CLR"), before);
    if (isList) {
      EXPECT_EQ(screen.find("KEPT"), std::string::npos) << screen;
      EXPECT_NE(log.find("top ten not stored"), std::string::npos) << log;
      EXPECT_FALSE(node.Exists("QUORIXTG.CLR"));
    } else {
      EXPECT_NE(node.Read("QUORIXTG.TOP").find("LOCAL USAGE"), std::string::npos);
    }
  }
}

}  // namespace
