// The top-ten update between real processes: nodes entering at the same
// moment, and a disk that fills while the files are written.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>

#include "base/door_state.h"
#include "game/top_ten.h"
#include "game_fixture.h"
#include "list_file.h"
#include "platform/pc/clock.h"
#include "tests/support/child.h"

namespace {

int WaitForChild(pid_t pid) {
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

using TopTenNodes = GameTest;

TEST_F(TopTenNodes, NodesEnteringAtOnceKeepEveryEntry) {
  constexpr int Nodes = 10;
  ShowTopTen(false);
  int gate[2];
  ASSERT_EQ(pipe(gate), 0);
  std::vector<pid_t> children;
  for (int n = 0; n < Nodes; ++n) {
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      close(gate[1]);
      char ch;
      // Every node starts its update once the gate opens. The real clock
      // bounds the wait for the others' updates.
      while (read(gate[0], &ch, 1) > 0) {
      }
      ResetClock();
      DoorState.UserName = ShortText<255>("NODE " + std::to_string(n));
      DoorState.RightCount = int16_t(10 + n);
      DoorState.WrongCount = 10;
      SetAgentAnswers({Typed(0x0D)});
      EnterTopTen();
      _exit(0);
    }
    HoldChild(pid);
    children.push_back(pid);
  }
  close(gate[0]);
  close(gate[1]);
  for (pid_t pid : children) EXPECT_EQ(WaitForChild(pid), 0);

  const std::string list = ReadNodeFile("QUORIXTG.TOP");
  for (int n = 0; n < Nodes; ++n) {
    EXPECT_NE(list.find(".NODE " + std::to_string(n) + ".."), std::string::npos) << n;
  }
  ShowTopTen(false);
  for (int k = 2; k <= 10; ++k) EXPECT_LE(TopTenPercents[k], TopTenPercents[k - 1]);
}

struct FullDiskCase {
  const char* Name;
  rlim_t Limit;  // largest file the writer may make
  bool ListReplaced, BulletinReplaced;
};

TEST_F(TopTenNodes, AFullDiskKeepsTheOldFiles) {
  const std::string oldList = ListFile({" 90% .........................OLD..01-01-26",
                                        " 40% .......................OLDER..01-01-26"});
  const std::string oldBulletin = "old colour bulletin\r\n";
  // The new list is the old one with the new line and seven placeholders; the colour copy is longer
  // than the limit of the second case.
  const rlim_t newListSize = rlim_t(oldList.size() + 8 * 47);
  const FullDiskCase cases[] = {
      {"nothing fits", 100, false, false},
      {"the list fits, its colour copy does not", newListSize, true, false},
  };
  for (const FullDiskCase& c : cases) {
    SCOPED_TRACE(c.Name);
    WriteNodeFile("QUORIXTG.TOP", oldList);
    WriteNodeFile("QUORIXTG.CLR", oldBulletin);
    ShowTopTen(false);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      signal(SIGXFSZ, SIG_IGN);
      struct rlimit limit = {c.Limit, c.Limit};
      setrlimit(RLIMIT_FSIZE, &limit);
      DoorState.UserName = "Full Disk";
      DoorState.RightCount = 15;
      DoorState.WrongCount = 5;
      SetAgentAnswers({Typed(0x0D)});
      EnterTopTen();
      _exit(0);
    }
    HoldChild(pid);
    EXPECT_EQ(WaitForChild(pid), 0);
    const std::string list = ReadNodeFile("QUORIXTG.TOP");
    if (c.ListReplaced) {
      EXPECT_NE(list.find("FULL DISK"), std::string::npos);
      EXPECT_EQ(list.size(), size_t(newListSize));
    } else {
      EXPECT_EQ(list, oldList);
    }
    const std::string bulletin = ReadNodeFile("QUORIXTG.CLR");
    if (c.BulletinReplaced) {
      EXPECT_NE(bulletin, oldBulletin);
    } else {
      EXPECT_EQ(bulletin, oldBulletin);
    }
    EXPECT_FALSE(NodeFileExists("QUORIXTG.$TT"));
    EXPECT_FALSE(NodeFileExists("QUORIXTG.$CL"));
    TearDown();
    SetUp();
  }
}

}  // namespace
