// The DOS layer's file failures in the sysop's log: what is logged (with the
// DOS name, the host path and the error), what is not (a missing file, a
// file another open holds), and a retried failure logged once.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/dos/dos_names.h"
#include "platform/dos/files.h"
#include "platform/dos/sysop_log.h"
#include "platform/dos/system.h"
#include "tests/support/file_faults.h"
#include "tests/support/temp_dir.h"

namespace {

std::vector<std::string> Events;

void Collect(const std::string& event) {
  Events.push_back(event);
}

class FileEvents : public ::testing::Test {
 protected:
  void SetUp() override {
    SetDosVersion(5);
    MapDrive('F', tree.Root);
    tree.Dir("DIR");
    tree.Write("DATA.DAT", "0123456789");
    Events.clear();
    SetSysopLogWriter(Collect);
  }
  void TearDown() override {
    SetSysopLogWriter(nullptr);
    CloseAllDosHandles();
  }
  std::string Host(const std::string& name) const { return tree.Path(name); }
  TempDir tree;
};

TEST_F(FileEvents, FailedOpensAndCreatesAreLoggedButNotAnswers) {
  uint16_t h, held;
  ASSERT_EQ(DosOpen("F:\\DATA.DAT", 0x12, held), DosOk);  // deny all
  const struct {
    const char* What;
    std::function<uint16_t()> Call;
    std::vector<std::string> Logged;
  } cases[] = {
      {"a missing file is an answer", [&] { return DosOpen("F:\\NONE.DAT", 0, h); }, {}},
      {"a file another open holds is an answer",
       [&] { return DosOpen("F:\\DATA.DAT", 0x40, h); },
       {}},
      {"a directory",
       [&] { return DosOpen("F:\\DIR", 0, h); },
       {"cannot open F:\\DIR (" + Host("DIR") + "): DOS error 5, access denied"}},
      {"a missing directory",
       [&] { return DosOpen("F:\\NONE\\A.DAT", 0, h); },
       {"cannot open F:\\NONE\\A.DAT: DOS error 3, path not found"}},
      {"a create over a directory",
       [&] { return DosCreate("F:\\DIR", 0, h); },
       {"cannot create F:\\DIR (" + Host("DIR") + "): DOS error 5, access denied"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    EXPECT_NE(c.Call(), DosOk);
    EXPECT_EQ(Events, c.Logged);
    Events.clear();
  }
}

TEST_F(FileEvents, FailedReadsAndWritesNameTheFile) {
  FileFaults faults;
  faults.Add({FileCall::Read, "DATA.DAT", 1, 1, 0, -1});
  faults.Add({FileCall::Write, "DATA.DAT", 1, 1, 0, 3});
  faults.Add({FileCall::Write, "DATA.DAT", 2, 1, 0, -1});
  uint16_t h, done;
  char buffer[10] = {};
  ASSERT_EQ(DosOpen("F:\\data.dat", 0x02, h), DosOk);
  EXPECT_EQ(DosRead(h, buffer, 10, done), DosReadFault);
  EXPECT_EQ(DosWrite(h, "abcdefghij", 10, done), DosOk);
  EXPECT_EQ(done, 3);
  EXPECT_EQ(DosWrite(h, "abcdefghij", 10, done), DosWriteFault);
  const std::string file = "F:\\data.dat (" + Host("DATA.DAT") + ")";
  EXPECT_EQ(Events, (std::vector<std::string>{
                        "cannot read " + file + ": DOS error 30, read fault",
                        "cannot write " + file + ": disk full, 3 of 10 bytes written",
                        "cannot write " + file + ": DOS error 29, write fault",
                    }));
}

// The top-ten lock retries its create for seconds: one line, not thousands.
TEST_F(FileEvents, ARetriedFailureIsLoggedOnce) {
  uint16_t h;
  for (int i = 0; i < 100; ++i) EXPECT_EQ(DosCreate("F:\\DIR", 0, h), DosAccessDenied);
  EXPECT_EQ(Events.size(), 1u);
  SetSysopLogWriter(Collect);  // a new log starts afresh
  EXPECT_EQ(DosCreate("F:\\DIR", 0, h), DosAccessDenied);
  EXPECT_EQ(Events.size(), 2u);
}

}  // namespace
