// The real binary with a caller on COM1: the door's driver against the
// machine's scripted caller and virtual modem, on the virtual clock.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/child.h"
#include "tests/support/door_file.h"
#include "tests/support/files.h"
#include "tests/support/node_dir.h"

namespace {

struct Node {
  std::string Path;
  Node() {
    char pattern[] = "/tmp/qx-serial-XXXXXX";
    Path = mkdtemp(pattern);
  }
  ~Node() { std::filesystem::remove_all(Path); }
  std::string File(const std::string& name) const { return Path + "/" + name; }
};

// A remote caller on COM1 at 2400, ANSI off: the twenty lines of the host's
// door file with the ones the door reads filled in.
std::string DoorFile() {
  DoorFileFields fields;
  fields.Name = "TEST CALLER";
  fields.Rate = fields.PortRate = "2400";
  fields.Ansi = "FALSE";
  fields.UseConnectRate = "TRUE";
  return RemoteDoorFile(fields);
}

// Runs the door in the node; a run that outlives the bound is killed and
// reported as -1.
int RunDoorIn(const Node& node, const std::vector<std::string>& args, int boundSeconds = 60) {
  ChildStart start;
  start.Dir = node.Path;
  start.Argv = {QX_BINARY};
  start.Argv.insert(start.Argv.end(), args.begin(), args.end());
  start.Out = KeepFd;
  start.ErrFile = "stderr.txt";
  return WaitChild(StartChild(start), boundSeconds);
}

struct RemoteCase {
  const char* Name;
  const char* Caller;  // the caller's script
  const char* Keys;    // the sysop's keys
  bool HangUpSent;     // the modem saw the escape and "ATH"
  const char* Seen;    // text the caller must have received
};

TEST(ScriptedCallerDoor, RemoteCallerEndsWithCodeZero) {
  const std::string questions = std::string(QX_BINARY_DIR) + "/QUORIXTG.DAT";
  if (!std::filesystem::exists(QX_BINARY) || !std::filesystem::exists(questions))
    GTEST_SKIP() << "the door or its question file is not built";
  const RemoteCase cases[] = {
      {"caller quits", "expect [y/n]\nsend n\nexpect Enter Answer\nsend q\n", "", false,
       "QUORIX TRIVIA"},
      {"caller drops the line", "expect [y/n]\nhangup\n", "", false, "[y/n]"},
      {"sysop hangs up", "expect [y/n]\nsend n\n", "expect Enter Answer\nkey shift-f9\n", true,
       "Enter Answer"},
  };
  for (const RemoteCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Node node;
    Spit(node.File("QUORIXTG.DAT"), Slurp(questions));
    Spit(node.File("MVDOORS.DAT"), DoorFile());
    Spit(node.File("caller.txt"), c.Caller);
    Spit(node.File("keys.txt"), c.Keys);
    int code = RunDoorIn(
        node, {"--console=none", "--clock=virtual@10:00:00", "--date=2026-12-22", "--seed=7",
               "--keys=keys.txt", "--com1=script:caller.txt,capture=capture.bin"});
    EXPECT_EQ(code, 0) << Slurp(node.File("stderr.txt"));
    std::string sent = Slurp(node.File("capture.bin"));
    EXPECT_NE(sent.find(c.Seen), std::string::npos) << sent;
    EXPECT_EQ(sent.find("\x01\x01\x01"
                        "ATH\r") != std::string::npos,
              c.HangUpSent)
        << sent;
  }
}

}  // namespace
