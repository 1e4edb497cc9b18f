// The top-ten list and its colour bulletin under faults: nodes killed in the
// middle of an update, a disk that takes no more, and twenty nodes entering
// the list at once. The files are always whole and keep every entry that
// belongs in them.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <random>
#include <thread>

#include "tests/faults/door_process.h"
#include "tests/faults/list_nodes.h"

namespace {

// Checks the final list against every entry that finished nodes made: all
// whose percentage is above the tenth place are there, each listed name is
// a node that ran, and the places are in order.
void ExpectKeepsEntries(const std::vector<std::string>& lines,
                        const std::map<std::string, int>& finished,
                        const std::map<std::string, int>& ran) {
  std::vector<Entry> listed;
  for (size_t i = 2; i < 12; ++i) listed.push_back(ParseEntry(lines[i]));
  for (size_t i = 1; i < listed.size(); ++i)
    EXPECT_GE(listed[i - 1].Percent, listed[i].Percent) << "places out of order at " << i + 1;
  int tenth = listed.back().Percent;
  for (const Entry& e : listed) {
    if (e.Percent == 0) continue;
    auto it = ran.find(e.Name);
    ASSERT_NE(it, ran.end()) << "listed name no node had: " << e.Name;
    EXPECT_EQ(it->second, e.Percent) << e.Name;
    EXPECT_EQ(std::count_if(listed.begin(), listed.end(),
                            [&](const Entry& o) { return o.Name == e.Name; }),
              1)
        << "listed twice: " << e.Name;
  }
  for (const auto& node : finished) {
    const std::string& name = node.first;
    if (node.second <= tenth) continue;
    EXPECT_TRUE(
        std::any_of(listed.begin(), listed.end(), [&](const Entry& e) { return e.Name == name; }))
        << "a finished node's entry is lost: " << name << " at " << node.second << "%";
  }
}

TEST(TopTenFaults, NodesKilledDuringUpdatesNeverTearTheFilesOrLoseFinishedEntries) {
  ASSERT_FALSE(KeyOneQuestions().empty()) << "the question tool did not build its file";
  NodeDir shared;
  shared.Write("BUL.BBS", PlaceholderList());
  shared.Write("BUL.CLR", ColourList(PlaceholderList()));

  std::mutex mu;
  std::map<std::string, int> finished, ran;
  std::vector<std::string> faults;
  std::atomic<bool> done{false};
  std::atomic<int> reads{0};
  // Readers see the files as the host's bulletin viewer would, at any moment.
  std::thread reader([&] {
    while (!done) {
      for (const char* name : {"BUL.BBS", "BUL.CLR"}) {
        std::vector<std::string> lines;
        std::string why;
        std::string text = shared.Read(name);
        if (!WholeList(text, std::string(name) == "BUL.CLR", lines, why)) {
          std::lock_guard<std::mutex> lock(mu);
          if (faults.size() < 5) faults.push_back(std::string(name) + ": " + why);
        }
        ++reads;
      }
    }
  });
  constexpr int Loops = 6, Rounds = 15;
  std::atomic<int> next{0};
  std::vector<std::thread> loops;
  for (int l = 0; l < Loops; ++l) {
    loops.emplace_back([&, l] {
      std::mt19937 random(1000 + l);
      for (int r = 0; r < Rounds; ++r) {
        // Each node scores one more than the one started before it, so that
        // nearly every node updates the list and a kill often meets an update.
        const int percent = 5 + next++;
        std::string name = "NODE " + std::to_string(l) + " ROUND " + std::to_string(r);
        ListNode node(name, percent);
        {
          std::lock_guard<std::mutex> lock(mu);
          ran[name] = percent;
        }
        pid_t pid = StartDoor(node.Dir, node.Start(shared.Path));
        bool killed = random() % 2 == 0;
        if (killed) {
          std::this_thread::sleep_for(std::chrono::microseconds(random() % 150000));
          kill(pid, SIGKILL);
        }
        int code = WaitDoor(pid, 60);
        std::lock_guard<std::mutex> lock(mu);
        if (code == 0)
          finished[name] = percent;
        else if (!killed || code != 128 + SIGKILL)
          faults.push_back(name + " ended with " + std::to_string(code) + ": " +
                           node.Dir.Read(".stderr"));
      }
    });
  }
  for (std::thread& t : loops) t.join();
  // A node killed between putting the list and its colour copy in place
  // leaves the copy one update behind until the next update: the run ends
  // with one that is not killed, and the best score of all.
  {
    const std::string name = "THE LAST NODE";
    const int percent = 5 + next++;
    ListNode node(name, percent);
    ran[name] = finished[name] = percent;
    EXPECT_EQ(WaitDoor(StartDoor(node.Dir, node.Start(shared.Path)), 60), 0)
        << node.Dir.Read(".stderr");
  }
  done = true;
  reader.join();

  for (const std::string& f : faults) ADD_FAILURE() << f;
  EXPECT_GT(reads.load(), 0);
  std::vector<std::string> lines, colour;
  std::string why;
  ASSERT_TRUE(WholeList(shared.Read("BUL.BBS"), false, lines, why)) << why;
  ASSERT_TRUE(WholeList(shared.Read("BUL.CLR"), true, colour, why)) << why;
  EXPECT_EQ(lines, colour) << "the bulletin does not match the list";
  EXPECT_FALSE(finished.empty());
  ExpectKeepsEntries(lines, finished, ran);
}

TEST(TopTenFaults, FullDiskLeavesTheOldListAndBulletinWholeAndTheDoorEndsNormally) {
  ASSERT_FALSE(KeyOneQuestions().empty()) << "the question tool did not build its file";
  // Too small for the heading lines, too small for the entries, inside
  // the last buffer that only the close writes (the new list is 549
  // bytes: 512 go out in full buffers), and no limit: the same caller
  // then does change both files.
  for (long limit : {40L, 300L, 520L, 540L, -1L}) {
    SCOPED_TRACE("file size limit " + std::to_string(limit));
    NodeDir shared;
    std::vector<std::string> old = {Title, Heading};
    old.push_back("  5% .......................OLD ONE..01-02-26");
    old.resize(12, Placeholder);
    const std::string plain = CrLf(old), colour = ColourList(plain);
    shared.Write("BUL.BBS", plain);
    shared.Write("BUL.CLR", colour);
    ListNode node("NEW CALLER", 50);
    pid_t pid = StartDoor(node.Dir, node.Start(shared.Path, limit));
    int code = WaitDoor(pid, 60);
    EXPECT_EQ(code, 0) << "stderr: " << node.Dir.Read(".stderr");
    if (limit < 0) {
      EXPECT_NE(shared.Read("BUL.BBS").find("NEW CALLER"), std::string::npos);
      EXPECT_NE(shared.Read("BUL.CLR").find("NEW CALLER"), std::string::npos);
      continue;
    }
    EXPECT_EQ(shared.Read("BUL.BBS"), plain) << "the old list was changed";
    EXPECT_EQ(shared.Read("BUL.CLR"), colour) << "the old bulletin was changed";
  }
}

// Nodes all started at once on a list that does not exist yet, each with
// its own caller's score from 30 to 65 in steps of 5 (two or more on each,
// so the tenth place is a tie): the list ends with the best ten of all.
// oddUid: the odd-numbered nodes run as this user.
void ExpectNodesAtOnceLeaveTheBestTen(int count, const std::vector<std::string>& machine,
                                      int oddUid = -1) {
  ASSERT_FALSE(KeyOneQuestions().empty()) << "the question tool did not build its file";
  NodeDir shared;
  if (oddUid >= 0) {
    // The folder every node's user may write, and a lock file left by a
    // game played as this user, which the other user may only read.
    chmod(shared.Path.c_str(), 0777);
    shared.Write("BUL.$LK", "");
    chmod(shared.File("BUL.$LK").c_str(), 0644);
  }
  std::vector<std::unique_ptr<ListNode>> nodes;
  std::map<std::string, int> ran;
  std::vector<int> percents;
  for (int i = 0; i < count; ++i) {
    const int percent = 30 + 5 * (i % 8);
    std::string name = "PLAYER " + std::to_string(i);
    nodes.push_back(std::make_unique<ListNode>(name, percent));
    if (oddUid >= 0) chmod(nodes.back()->Dir.Path.c_str(), 0755);
    ran[name] = percent;
    percents.push_back(percent);
  }
  std::vector<pid_t> pids;
  for (int i = 0; i < count; ++i) {
    DoorStart start = nodes[size_t(i)]->Start(shared.Path, -1, machine);
    if (i % 2 == 1) start.Uid = oddUid;
    pids.push_back(StartDoor(nodes[size_t(i)]->Dir, start));
  }
  for (int i = 0; i < count; ++i)
    EXPECT_EQ(WaitDoor(pids[size_t(i)], 120), 0)
        << "node " << i << ": " << nodes[size_t(i)]->Dir.Read(".stderr") << "log:\n"
        << nodes[size_t(i)]->Dir.Read("node.log");

  std::vector<std::string> lines, colour;
  std::string why;
  ASSERT_TRUE(WholeList(shared.Read("BUL.BBS"), false, lines, why)) << why;
  ASSERT_TRUE(WholeList(shared.Read("BUL.CLR"), true, colour, why)) << why;
  EXPECT_EQ(lines, colour) << "the bulletin does not match the list";
  std::sort(percents.rbegin(), percents.rend());
  std::vector<int> listed;
  for (size_t i = 2; i < 12; ++i) listed.push_back(ParseEntry(lines[i]).Percent);
  EXPECT_EQ(listed, std::vector<int>(percents.begin(), percents.begin() + 10))
      << "the list does not hold the best ten of all";
  ExpectKeepsEntries(lines, ran, ran);
}

TEST(TopTenFaults, TwentyNodesEnteringAtOnceLeaveTheBestTenOfAll) {
  ExpectNodesAtOnceLeaveTheBestTen(20, OnTheVirtualClock);
}

TEST(TopTenFaults, TwentyNodesEnteringAtOnceOnTheRealClockLeaveTheBestTenOfAll) {
  ExpectNodesAtOnceLeaveTheBestTen(20, {});
}

// DOS 2 has no sharing rules, but the update lock guards the host's files
// all the same.
TEST(TopTenFaults, ThirtyNodesAtDosVersion2LeaveTheBestTenOfAll) {
  ExpectNodesAtOnceLeaveTheBestTen(30, {"--clock=virtual", "--dos-version=2"});
}

TEST(TopTenFaults, NodesUnderTwoUnixUsersShareOneList) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root, to run half the nodes as another user";
  ExpectNodesAtOnceLeaveTheBestTen(10, OnTheVirtualClock, 65534);
}

}  // namespace
