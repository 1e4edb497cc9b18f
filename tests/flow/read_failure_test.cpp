// A read that fails on a file the door did open ends the door with the
// fatal stop, whichever file and whichever line: "I/O error N reading
// NAME" on the local screen, the exit chain, N as exit code, nothing
// written. A failed read is never taken for the end of the file.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "base/door_state.h"
#include "flow/run_door.h"
#include "node_fixture.h"
#include "platform/console/screen.h"
#include "platform/console/screen_text.h"
#include "platform/dos/exit.h"
#include "platform/dos/files.h"
#include "platform/dos/params.h"
#include "platform/pc/checkpoint.h"
#include "platform/pc/clock.h"
#include "tests/support/file_faults.h"
#include "tests/support/files.h"

namespace {

// Runs last in the exit chain: the screen and whether DoorExitStep ran.
void PrintEndState() {
  std::fprintf(stderr, "window=%d row=%d\n%s", Screen.WindowBottom, Screen.CursorY,
               ScreenText().c_str());
}

// Nothing happens on the host side: idle time passes on the virtual clock.
bool IdlePump(int maxBlockMs) {
  if (maxBlockMs > 0) ClockAdvance(maxBlockMs);
  return false;
}

void RunDoorToItsEnd(const std::vector<std::string>& params) {
  UseVirtualClock(10 * 3600, 2026, 12, 22);
  SetHostPump(IdlePump);
  SetDoorParameters("QUORIXTG", params);
  ExitChain = PrintEndState;
  RunDoor();
  ExitWithCode(0);
}

// A local door file of twenty lines whose third line (never used) is long,
// so that the file takes more than one 128-byte read.
std::string LongLocalDoorFile() {
  std::string text = "0\r\nREADER\r\n" + std::string(200, 'x') + "\r\n\r\n0\r\n";
  for (int line = 6; line <= 20; ++line) text += "\r\n";
  return text;
}

const std::string ListBytes = [] {
  std::string list =
      ">>>>>>> QUORIX TRIVIA FOR MORVANE BBS <<<<<<\r\n"
      "             - Top Ten Review -\r\n";
  for (int k = 0; k < 10; ++k)
    list += " 90% ..........................KEPT" + std::to_string(k) + "..12-22-26\r\n";
  return list;
}();

TEST(ReadFailureDeathTest, EachFatalReadEndsTheDoorWithItsErrorAndWritesNothing) {
  const std::string questions(247 * 5, '\0');
  const struct Case {
    const char* What;
    FileFault Fault;
    int Code;
    const char* Shown;
  } cases[] = {
      {"the door file's first read",
       {FileCall::Read, "MVDOORS.DAT", 1},
       30,
       "I/O error 30 reading MVDOORS.DAT"},
      {"a later line of the door file",
       {FileCall::Read, "MVDOORS.DAT", 2},
       30,
       "I/O error 30 reading MVDOORS.DAT"},
      {"the door file, error 5",
       {FileCall::Read, "MVDOORS.DAT", 1, 1, DosAccessDenied},
       5,
       "I/O error 5 reading MVDOORS.DAT"},
      {"the limits file",
       {FileCall::Read, "QUORIXTG.LMT", 1},
       30,
       "I/O error 30 reading QUORIXTG.LMT"},
      {"the limits file after its first lines",
       {FileCall::Read, "QUORIXTG.LMT", 2},
       30,
       "I/O error 30 reading QUORIXTG.LMT"},
      {"the question file's size",
       {FileCall::Size, "QUORIXTG.DAT", 1},
       6,
       "I/O error 6 reading QUORIXTG.DAT"},
      {"positioning the question file",
       {FileCall::Seek, "QUORIXTG.DAT", 1},
       1,
       "I/O error 1 reading QUORIXTG.DAT"},
      {"the top-ten list before the game",
       {FileCall::Read, "QUORIXTG.TOP", 1},
       30,
       "I/O error 30 reading QUORIXTG.TOP"},
      {"the top-ten list's last lines",
       {FileCall::Read, "QUORIXTG.TOP", 4},
       30,
       "I/O error 30 reading QUORIXTG.TOP"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    NodeFixture node;
    node.Write("QUORIXTG.DAT", questions);
    node.Write("MVDOORS.DAT", LongLocalDoorFile());
    // Many lines for other levels before the caller's (level 0), so the
    // match lies past the first read.
    std::string limits;
    for (int level = 1; level <= 40; ++level) limits += std::to_string(level) + ",50\r\n";
    node.Write("QUORIXTG.LMT", limits + "0,45\r\n");
    node.Write("QUORIXTG.TOP", ListBytes);
    FileFaults faults;
    faults.Add(c.Fault);
    // The exit step ran (window back to the whole screen, cursor on row
    // 24), and the line names the file.
    EXPECT_EXIT(RunDoorToItsEnd({}), testing::ExitedWithCode(c.Code),
                std::string("window=25 row=24\n(.*\n)*") + c.Shown + "\n");
    EXPECT_EQ(Slurp(node.Path + "/QUORIXTG.TOP"), ListBytes);
    EXPECT_FALSE(std::filesystem::exists(node.Path + "/QUORIXTG.CLR"));
  }
}

}  // namespace
