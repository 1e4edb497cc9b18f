// The host file table under test faults: a named file's Nth call fails as
// the DOS layer would see a failing host, and every other file goes on.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/dos/dos_names.h"
#include "platform/dos/files.h"
#include "platform/dos/system.h"
#include "tests/support/file_faults.h"
#include "tests/support/temp_dir.h"

namespace {

class HostFaults : public ::testing::Test {
 protected:
  void SetUp() override {
    SetDosVersion(5);
    MapDrive('F', tree.Root);
    tree.Write("A.DAT", "aaaa");
    tree.Write("B.DAT", "bbbb");
  }
  void TearDown() override { CloseAllDosHandles(); }
  TempDir tree;
  FileFaults faults;
};

uint16_t ReadFour(uint16_t handle, std::string& got) {
  char buffer[4];
  uint16_t done = 0;
  uint16_t error = DosRead(handle, buffer, 4, done);
  got.assign(buffer, done);
  return error;
}

TEST_F(HostFaults, TheNthReadOfTheNamedFileFailsAndOthersRead) {
  faults.Add({FileCall::Read, "a.dat", 2});
  uint16_t a, b;
  ASSERT_EQ(DosOpen("F:\\A.DAT", 0x40, a), DosOk);
  ASSERT_EQ(DosOpen("F:\\B.DAT", 0x40, b), DosOk);
  std::string got;
  EXPECT_EQ(ReadFour(a, got), DosOk);
  EXPECT_EQ(got, "aaaa");
  EXPECT_EQ(ReadFour(b, got), DosOk);
  EXPECT_EQ(got, "bbbb");
  EXPECT_EQ(ReadFour(a, got), DosReadFault);
  EXPECT_EQ(got, "");
  EXPECT_EQ(ReadFour(a, got), DosOk);  // the third read is not faulted: end of file
  EXPECT_EQ(faults.Calls(FileCall::Read, "A.DAT"), 3);
}

TEST_F(HostFaults, WritesSyncsClosesRenamesAndOpensFailAsTold) {
  faults.Add({FileCall::Write, "N.DAT", 2, 1, 0, 3});
  faults.Add({FileCall::Sync, "N.DAT", 1, 1, DosAccessDenied});
  faults.Add({FileCall::Close, "N.DAT", 1});
  faults.Add({FileCall::Rename, "C.DAT", 1});
  faults.Add({FileCall::Open, "D.DAT", 1, EveryCall, DosAccessDenied});
  uint16_t h, done = 0;
  ASSERT_EQ(DosCreate("F:\\N.DAT", 0, h), DosOk);
  EXPECT_EQ(DosWrite(h, "12345", 5, done), DosOk);
  EXPECT_EQ(done, 5);
  EXPECT_EQ(DosWrite(h, "67890", 5, done), DosOk);
  EXPECT_EQ(done, 3);  // a short count, as a full disk gives
  EXPECT_EQ(DosCommit(h), DosAccessDenied);
  EXPECT_EQ(DosClose(h), DosWriteFault);
  EXPECT_EQ(DosClose(h), DosInvalidHandle);  // the handle is gone all the same
  EXPECT_EQ(tree.Read("N.DAT"), "12345678");
  EXPECT_EQ(DosRename("F:\\N.DAT", "F:\\C.DAT"), DosAccessDenied);
  EXPECT_EQ(DosRename("F:\\N.DAT", "F:\\E.DAT"), DosOk);
  tree.Write("D.DAT", "d");
  EXPECT_EQ(DosOpen("F:\\D.DAT", 0x40, h), DosAccessDenied);
  EXPECT_EQ(DosOpen("F:\\D.DAT", 0x40, h), DosAccessDenied);
}

// A fault fails the system call beneath the host's file call with an errno,
// and the host's own mapping gives the DOS error: the error each fault asks
// for comes back through that mapping, whatever the call.
TEST_F(HostFaults, EachErrorComesThroughTheHostsMapping) {
  const struct {
    FileCall Call;
    uint16_t Error;
  } cases[] = {
      {FileCall::Read, DosAccessDenied},  {FileCall::Read, DosInvalidHandle},
      {FileCall::Read, DosReadFault},     {FileCall::Write, DosInsufficientMemory},
      {FileCall::Write, DosWriteFault},   {FileCall::Close, DosAccessDenied},
      {FileCall::Sync, DosInvalidHandle}, {FileCall::Open, DosTooManyOpenFiles},
      {FileCall::Open, DosPathNotFound},  {FileCall::Rename, DosFileNotFound},
  };
  int n = 0;
  for (const auto& c : cases) {
    // A file of its own for each case, so that no count carries over.
    const std::string name = "F" + std::to_string(n++) + ".DAT", path = "F:\\" + name;
    SCOPED_TRACE(name + ": DOS error " + std::to_string(c.Error));
    tree.Write(name, "aaaa");
    faults.Add({c.Call, name, 1, 1, c.Error});
    uint16_t h = 0, done = 0;
    std::string got;
    if (c.Call == FileCall::Open) {
      EXPECT_EQ(DosOpen(path.c_str(), 0x40, h), c.Error);
      continue;
    }
    if (c.Call == FileCall::Rename) {
      EXPECT_EQ(DosRename(path.c_str(), "F:\\RENAMED.DAT"), c.Error);
      continue;
    }
    ASSERT_EQ(DosOpen(path.c_str(), 0x42, h), DosOk);
    uint16_t error = DosOk;
    if (c.Call == FileCall::Read) error = ReadFour(h, got);
    if (c.Call == FileCall::Write) error = DosWrite(h, "x", 1, done);
    if (c.Call == FileCall::Sync) error = DosCommit(h);
    const uint16_t closed = DosClose(h);
    EXPECT_EQ(c.Call == FileCall::Close ? closed : error, c.Error);
  }
  // A disk full from the first byte (ENOSPC): a short count, no error.
  tree.Write("FULL.DAT", "");
  faults.Add({FileCall::Write, "FULL.DAT", 1, 1, 0, 0});
  uint16_t h = 0, done = 7;
  ASSERT_EQ(DosOpen("F:\\FULL.DAT", 0x42, h), DosOk);
  EXPECT_EQ(DosWrite(h, "xyz", 3, done), DosOk);
  EXPECT_EQ(done, 0);
  EXPECT_EQ(DosClose(h), DosOk);
}

}  // namespace
