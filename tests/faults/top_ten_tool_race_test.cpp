// The sysop's quorixtg-topten racing a door's update of the shared list:
// two resets, or two archives, started around the moment a caller enters
// the list. The lock keeps them apart, so the files are whole at every
// moment, the list and its colour copy end in step, and the caller's entry
// ends where the order of the updates puts it, never lost or doubled.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <random>
#include <thread>

#include "tests/faults/door_process.h"
#include "tests/faults/list_nodes.h"
#include "tests/support/child.h"

namespace {

const std::string Tool = std::string(QX_BINARY_DIR) + "/topten/quorixtg-topten";

pid_t StartTool(const NodeDir& dir, const std::string& command, const std::string& out) {
  ChildStart start;
  start.Dir = dir.Path;
  start.Argv = {Tool, command, dir.File("BUL.BBS")};
  start.OutFile = out + ".out";
  start.ErrFile = out + ".err";
  return StartChild(start);
}

size_t Count(const std::string& text, const std::string& what) {
  size_t count = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++count;
  return count;
}

// Reads the list and its colour copy over and over until stopped, as the
// BBS shows them; the first few faults it met.
struct ListReader {
  const NodeDir& Shared;
  std::atomic<bool> Done{false};
  std::mutex Mu;
  std::vector<std::string> Faults;
  std::thread Thread;
  explicit ListReader(const NodeDir& shared) : Shared(shared), Thread([this] { Run(); }) {}
  void Run() {
    while (!Done) {
      for (const char* name : {"BUL.BBS", "BUL.CLR"}) {
        std::vector<std::string> lines;
        std::string why;
        if (!WholeList(Shared.Read(name), std::string(name) == "BUL.CLR", lines, why)) {
          std::lock_guard<std::mutex> lock(Mu);
          if (Faults.size() < 5) Faults.push_back(std::string(name) + ": " + why);
        }
      }
    }
  }
  std::vector<std::string> Stop() {
    Done = true;
    Thread.join();
    return Faults;
  }
};

// One round: a caller scoring 91 enters the placeholder list, the two tool
// runs started `delayUs` microseconds apart from the door. The list as it
// ends goes to lines.
void RaceRound(const NodeDir& shared, const std::string& command, int delayUs,
               std::vector<std::string>& lines) {
  shared.Write("BUL.BBS", PlaceholderList());
  shared.Write("BUL.CLR", ColourList(PlaceholderList()));
  ListNode node("RACER", 91);
  ListReader reader(shared);
  // The door first and the tools after the delay; with a negative one the
  // tools first.
  const auto pause = std::chrono::microseconds(std::abs(delayUs));
  pid_t door = -1, first = -1, second = -1;
  if (delayUs >= 0) door = StartDoor(node.Dir, node.Start(shared.Path));
  std::this_thread::sleep_for(pause);
  first = StartTool(shared, command, "first");
  second = StartTool(shared, command, "second");
  if (delayUs < 0) {
    std::this_thread::sleep_for(pause);
    door = StartDoor(node.Dir, node.Start(shared.Path));
  }
  EXPECT_EQ(WaitDoor(door, 60), 0) << node.Dir.Read(".stderr") << node.Dir.Read("node.log");
  EXPECT_EQ(WaitChild(first, 60), 0) << shared.Read("first.err");
  EXPECT_EQ(WaitChild(second, 60), 0) << shared.Read("second.err");
  for (const std::string& fault : reader.Stop()) ADD_FAILURE() << fault;
  EXPECT_NE(node.Dir.Read("node.log").find("top ten stored"), std::string::npos)
      << "the caller's entry was not stored: " << node.Dir.Read("node.log");
  std::vector<std::string> colour;
  std::string why;
  ASSERT_TRUE(WholeList(shared.Read("BUL.BBS"), false, lines, why)) << why;
  ASSERT_TRUE(WholeList(shared.Read("BUL.CLR"), true, colour, why)) << why;
  EXPECT_EQ(lines, colour) << "the colour copy is not in step with the list";
  for (size_t i = 3; i < 12; ++i) EXPECT_EQ(lines[i], Placeholder) << "place " << i - 1;
}

// A door's game on the virtual clock takes a few milliseconds of real time,
// as long as a tool's start: the tools start at random moments from 10 ms
// before the door to 10 ms after, so that rounds meet the update before,
// after and between them.
std::vector<int> Delays() {
  std::mt19937 random(21);
  std::vector<int> delays;
  for (int round = 0; round < 16; ++round) delays.push_back(int(random() % 20000) - 10000);
  return delays;
}

TEST(TopTenToolRace, TwoResetsAndADoorsUpdateLeaveTheFilesWholeAndInStep) {
  ASSERT_FALSE(KeyOneQuestions().empty()) << "the question tool did not build its file";
  for (const int delay : Delays()) {
    SCOPED_TRACE("tools started " + std::to_string(delay) + " us after the door");
    NodeDir shared;
    std::vector<std::string> lines;
    RaceRound(shared, "reset", delay, lines);
    // The entry stands when the update came after both resets.
    if (lines.size() == 12 && lines[2] != Placeholder) {
      EXPECT_EQ(ParseEntry(lines[2]).Name, "RACER") << lines[2];
    }
  }
}

TEST(TopTenToolRace, TwoArchivesAndADoorsUpdateKeepTheEntryOnce) {
  ASSERT_FALSE(KeyOneQuestions().empty()) << "the question tool did not build its file";
  for (const int delay : Delays()) {
    SCOPED_TRACE("tools started " + std::to_string(delay) + " us after the door");
    NodeDir shared;
    std::vector<std::string> lines;
    RaceRound(shared, "archive", delay, lines);
    // In the list when the update came after both archives, else in the
    // hall of fame: once, either way.
    const std::string hall = shared.Exists("BUL.HAL") ? shared.Read("BUL.HAL") : "";
    EXPECT_EQ(Count(hall, "RACER") + (lines.size() == 12 ? Count(lines[2], "RACER") : 0), 1u)
        << "list: " << (lines.size() == 12 ? lines[2] : "") << "\nhall of fame:\n"
        << hall;
    bool ended = false;
    const std::vector<std::string> bulletin = SplitCrLf(shared.Read("BUL.HOF"), ended);
    std::vector<std::string> colour = SplitCrLf(shared.Read("BUL.HFC"), ended);
    for (std::string& line : colour) line = Uncoloured(line);
    EXPECT_EQ(bulletin, colour) << "the hall of fame's colour copy is not in step";
    EXPECT_EQ(Count(shared.Read("BUL.HOF"), "RACER"), Count(hall, "RACER"));
  }
}

}  // namespace
