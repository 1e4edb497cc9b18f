// The real door, headless on the virtual clock: whole games played from a
// key script, two nodes at once in one directory.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <filesystem>

#include "game_fixture.h"

namespace {

std::string KeyScript(char answer) {
  std::string s = "expect [y/n]\nsend n\n";
  for (int i = 0; i < 20; ++i) s += "expect ]? \nwait 1\nsend " + std::string(1, answer) + "\n";
  return s + "expect ]? \nwait 1\nsend q\nexpect ENTER key\nwait 1\nsend \\r\n";
}

std::string DoorCommand(const std::string& node) {
  return std::string(QX_BINARY) + " --console=none --clock=virtual@10:00:00 --date=2026-12-22" +
         " --keys=keys" + node + ".txt --screen=screen" + node + ".txt /L >/dev/null 2>err" + node +
         ".txt";
}

int CountOf(const std::string& text, const std::string& part) {
  int n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

using DoorGame = GameTest;

TEST_F(DoorGame, TwoNodesPlayingAtOnceBothEnterTheList) {
  const std::string questions = std::string(QX_BINARY_DIR) + "/QUORIXTG.DAT";
  if (!std::filesystem::exists(QX_BINARY) || !std::filesystem::exists(questions)) {
    GTEST_SKIP() << "the door or its question file is not built";
  }
  std::filesystem::copy_file(questions, "QUORIXTG.DAT");
  WriteNodeFile("keys1.txt", KeyScript('2'));
  WriteNodeFile("keys2.txt", KeyScript('3'));
  // Both read the empty list before their games; each update must keep the
  // other's entry.
  const std::string both = "(" + DoorCommand("1") + "; echo $? >rc1.txt) & (" + DoorCommand("2") +
                           "; echo $? >rc2.txt) & wait";
  ASSERT_EQ(std::system(both.c_str()), 0);
  EXPECT_EQ(ReadNodeFile("rc1.txt"), "0\n") << ReadNodeFile("err1.txt");
  EXPECT_EQ(ReadNodeFile("rc2.txt"), "0\n") << ReadNodeFile("err2.txt");
  const std::string list = ReadNodeFile("QUORIXTG.TOP");
  EXPECT_EQ(CountOf(list, "...................LOCAL USAGE..12-22-26\r\n"), 2) << list;
  EXPECT_EQ(CountOf(list, "\r\n"), 12);
  EXPECT_EQ(CountOf(ReadNodeFile("QUORIXTG.CLR"), "LOCAL USAGE..12-22-26\x1b[0;40m\r\n"), 2);
  EXPECT_FALSE(NodeFileExists("QUORIXTG.$TT"));
  EXPECT_FALSE(NodeFileExists("QUORIXTG.$CL"));
}

}  // namespace
