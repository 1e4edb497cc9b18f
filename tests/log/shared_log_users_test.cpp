// One log shared by nodes that run as different Unix users, set up as the
// sysop's guide says: a folder of their common group, setgid, and the
// usual umask 022. Every node's lines reach the log.
#include <gtest/gtest.h>

#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/support/child.h"
#include "tests/support/node_dir.h"
#include "tests/support/temp_dir.h"

namespace {

constexpr gid_t BbsGroup = 47100;

// The door as a user of its own (uid = gid = id) who is also in BbsGroup.
pid_t StartAsUser(const NodeDir& node, uid_t id, const std::vector<std::string>& args) {
  ChildStart start;
  start.Dir = node.Path;
  start.Argv = {QX_BINARY};
  start.Argv.insert(start.Argv.end(), args.begin(), args.end());
  start.InChild = [id] {
    const gid_t groups[] = {BbsGroup};
    if (setgroups(1, groups) != 0 || setgid(id) != 0 || setuid(id) != 0) _exit(126);
    umask(022);
  };
  return StartChild(start);
}

TEST(SharedLogUsers, NodesUnderTwoUsersOfOneGroupAppendToOneLog) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root, to run the nodes as two other users";
  TempDir top;
  chmod(top.Root.c_str(), 0755);
  top.Dir("logs");
  const std::string logs = top.Path("logs");
  ASSERT_EQ(chown(logs.c_str(), 0, BbsGroup), 0);
  ASSERT_EQ(chmod(logs.c_str(), 02775), 0);
  const uid_t users[] = {47001, 47002};
  NodeDir nodes[2];
  for (NodeDir& node : nodes) {
    chmod(node.Path.c_str(), 0777);
    node.Write("keys.txt", GameScript('n', 1, '1'));
  }
  const std::string log = logs + "/quorixtg.log";
  const std::vector<std::string> args = {"--log=" + log, "--console=none", "--clock=virtual",
                                         "--keys=keys.txt", "/L"};
  // The first user's node creates the log; then each appends in turn.
  for (int run : {0, 1, 0, 1}) {
    EXPECT_EQ(WaitChild(StartAsUser(nodes[run], users[run], args), 60), 0) << "user " << users[run];
  }
  struct stat info = {};
  ASSERT_EQ(stat(log.c_str(), &info), 0);
  EXPECT_EQ(info.st_uid, users[0]);
  EXPECT_EQ(info.st_gid, BbsGroup) << "the setgid folder gives the log its group";
  EXPECT_EQ(info.st_mode & 0777, 0664u) << "the group may append, whatever the umask";
  const std::string text = top.Read("logs/quorixtg.log");
  for (const NodeDir& node : nodes) {
    size_t ends = 0;
    for (size_t at = 0; (at = text.find(node.Path + " end exit 0: quit", at)) != std::string::npos;
         ++at)
      ++ends;
    EXPECT_EQ(ends, 2u) << node.Path << "\n" << text;
  }
}

}  // namespace
