// --ask-name through the real binary with a scripted caller on the virtual
// clock: the name typed before the door starts is the one the door plays
// under (its log's start line), from a CP437 or a UTF-8 caller; a silent
// caller plays under the file's name; the node's file is left as it was.
#include <gtest/gtest.h>

#include "tests/e2e_remote/remote_caller.h"

namespace {

struct AskCase {
  const char* Name;
  std::string Flags;   // the script line's flags
  std::string Caller;  // the script's steps up to the colour question
  int Exit;
  std::string Logged;  // a part of the log
};

const std::string Play = "expect [y/n]\nsend n\nexpect Enter Answer\nsend q\n";

const AskCase AskCases[] = {
    {"a name typed, with a slip", "",
     "expect What is your name?\nsend Jxx\\x08\\x08ane Q\\r\n" + Play, 0, "start \"Jane Q\" COM1"},
    {"a CP437 caller", "", "expect What is your name?\nsend Jos\\x82\\r\n" + Play, 0,
     "start \"Jos\u00e9\" COM1"},
    {"a UTF-8 caller", ",utf8", "expect What is your name?\nsend Jos\\xc3\\xa9\\r\n" + Play, 0,
     "start \"Jos\u00e9\" COM1"},
    {"control bytes and escapes refused", "",
     "expect What is your name?\nsend \\x1b[2J\\x07Ann\\x1b[D\\r\n" + Play, 0,
     "start \"Ann\" COM1"},
    {"a silent caller plays under the file's name", "", "expect What is your name?\n" + Play, 0,
     "start \"JOE CALLER\" COM1"},
    {"a caller gone at the prompt", "", "expect What is your name?\nhangup\n", 0,
     "end exit 0: carrier lost"},
};

TEST(AskName, TheNameTypedIsTheOneTheDoorPlaysUnder) {
  for (const AskCase& c : AskCases) {
    SCOPED_TRACE(c.Name);
    NodeDir node;
    node.Write("MVDOORS.DAT", RemoteDoorFile());
    node.Write("caller.txt", c.Caller);
    const int code = WaitDoor(
        StartProgram(node, DoorArgv({"--console=none", "--clock=virtual", "--log=door.log",
                                     "--ask-name=30", "--com1=script:caller.txt" + c.Flags})),
        60);
    EXPECT_EQ(code, c.Exit) << node.Read(".stderr");
    const std::string log = node.Read("door.log");
    EXPECT_NE(log.find(c.Logged), std::string::npos) << log;
    EXPECT_EQ(node.Read("MVDOORS.DAT"), RemoteDoorFile());
  }
}

// The door information file --dropfile serves takes the name too.
TEST(AskName, TheNameReplacesTheDropFilesCaller) {
  NodeDir node;
  node.Write("door32.sys",
             "2\r\n5\r\n38400\r\nStand BBS\r\n1\r\nReal Person\r\nAlias\r\n10\r\n30\r\n1\r\n1\r\n");
  node.Write("caller.txt", "expect What is your name?\nsend Dee\\r\n" + Play);
  const int code = WaitDoor(StartProgram(
      node, DoorArgv({"--console=none", "--clock=virtual", "--log=door.log",
                      "--dropfile=door32.sys", "--ask-name", "--com1=script:caller.txt"})));
  EXPECT_EQ(code, 0) << node.Read(".stderr");
  EXPECT_NE(node.Read("door.log").find("start \"Dee\" COM1"), std::string::npos)
      << node.Read("door.log");
}

TEST(AskName, WithoutADoorInformationFileTheDoorDoesNotStart) {
  NodeDir node;
  node.Write("caller.txt", "expect What is your name?\n");
  const int code = WaitDoor(StartProgram(
      node,
      DoorArgv({"--console=none", "--clock=virtual", "--ask-name", "--com1=script:caller.txt"})));
  EXPECT_EQ(code, 125);
  EXPECT_EQ(node.Read(".stderr"),
            "quorixtg: --ask-name: no MVDOORS.DAT to put the caller's name in (give the door "
            "information file, or --dropfile)\n");
}

}  // namespace
