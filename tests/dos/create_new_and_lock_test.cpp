// Create-new, the deletion of a link, links under the trust rule, and lock
// files: what guards the files that other processes share, at every DOS
// version.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "platform/dos/dos_names.h"
#include "platform/dos/files.h"
#include "platform/dos/system.h"
#include "tests/dos/counter.h"
#include "tests/support/child.h"
#include "tests/support/temp_dir.h"

namespace {

class Guards : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    SetDosVersion(GetParam());
    MapDrive('G', tree.Root);
    tree.Dir("DIR");
    tree.Write("DATA.DAT", "data");
    symlink(tree.Path("DATA.DAT").c_str(), tree.Path("LINK.DAT").c_str());
    symlink(tree.Path("GONE.DAT").c_str(), tree.Path("DANGLE.DAT").c_str());
    symlink(tree.Path("DIR").c_str(), tree.Path("TODIR.DAT").c_str());
  }
  void TearDown() override {
    CloseAllDosHandles();
    SetDosVersion(5);
  }
  TempDir tree;
};

TEST_P(Guards, CreateNewNeverMeetsWhatIsThere) {
  struct Case {
    const char* Name;
    uint16_t Want;
  } cases[] = {
      {"G:\\NEW.DAT", DosOk},
      {"G:\\data.dat", DosFileExists},
      {"G:\\LINK.DAT", DosFileExists},
      {"G:\\DANGLE.DAT", DosFileExists},
      {"G:\\TODIR.DAT", DosFileExists},
      {"G:\\DIR", DosFileExists},
      {"G:\\NONE\\NEW.DAT", DosPathNotFound},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    uint16_t handle = 0xFFFF, done = 0;
    EXPECT_EQ(DosCreateNew(c.Name, 0, handle), c.Want);
    if (c.Want == DosOk) {
      EXPECT_EQ(DosWrite(handle, "new", 3, done), DosOk);
      DosClose(handle);
    }
  }
  EXPECT_EQ(tree.Read("NEW.DAT"), "new");
  EXPECT_EQ(tree.Read("DATA.DAT"), "data");
  EXPECT_FALSE(tree.Exists("GONE.DAT")) << "a dangling link was followed";
}

TEST_P(Guards, DeletingALinkRemovesOnlyTheLink) {
  for (const char* name : {"G:\\LINK.DAT", "G:\\DANGLE.DAT", "G:\\TODIR.DAT"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(DosDelete(name), DosOk);
  }
  struct stat st;
  for (const char* link : {"LINK.DAT", "DANGLE.DAT", "TODIR.DAT"})
    EXPECT_NE(lstat(tree.Path(link).c_str(), &st), 0) << link;
  EXPECT_EQ(tree.Read("DATA.DAT"), "data");
  EXPECT_TRUE(tree.Exists("DIR"));
}

// Links this user made, under the trust rule: followed to what they lead
// to, and kept by a replace; a loop of links is refused, not followed for
// ever.
TEST_P(Guards, TrustedLinksLeadToTheirFilesAndStayLinks) {
  symlink(tree.Path("LOOP.DAT").c_str(), tree.Path("LOOP.DAT").c_str());
  struct Case {
    const char* Name;
    uint16_t Want;
  } cases[] = {
      {"G:\\DATA.DAT", DosOk},
      {"G:\\LINK.DAT", DosOk},
      {"G:\\DANGLE.DAT", DosFileNotFound},
      {"G:\\TODIR.DAT", DosAccessDenied},
      {"G:\\LOOP.DAT", DosAccessDenied},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    uint16_t handle = 0xFFFF, done = 0;
    char buffer[8] = {};
    EXPECT_EQ(DosOpen(c.Name, 0x40, handle, DosLinkRule::Trusted), c.Want);
    if (c.Want != DosOk) continue;
    EXPECT_EQ(DosRead(handle, buffer, sizeof buffer, done), DosOk);
    EXPECT_EQ(std::string(buffer, done), "data");
    DosClose(handle);
  }
  // A create-new through a dangling link makes the file it leads to.
  uint16_t handle = 0xFFFF, done = 0;
  ASSERT_EQ(DosCreateNew("G:\\DANGLE.DAT", 0, handle, DosLinkRule::Trusted), DosOk);
  EXPECT_EQ(DosWrite(handle, "made", 4, done), DosOk);
  DosClose(handle);
  EXPECT_EQ(tree.Read("GONE.DAT"), "made");
  // A replace puts the new file where the link leads, with the old mode.
  chmod(tree.Path("DATA.DAT").c_str(), 0604);
  tree.Write("NEW.DAT", "new");
  ASSERT_EQ(DosReplace("G:\\NEW.DAT", "G:\\LINK.DAT", DosLinkRule::Trusted), DosOk);
  struct stat st;
  ASSERT_EQ(lstat(tree.Path("LINK.DAT").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_EQ(tree.Read("DATA.DAT"), "new");
  ASSERT_EQ(stat(tree.Path("DATA.DAT").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0604u);
}

TEST_P(Guards, ALockFileIsHeldByOneOpenAtATime) {
  uint16_t first, second;
  ASSERT_EQ(DosLockFile("G:\\LIST.$LK", first), DosOk);
  EXPECT_EQ(DosLockFile("G:\\list.$lk", second), DosLockViolation);
  pid_t pid = fork();
  if (pid == 0) {
    uint16_t other;
    _exit(DosLockFile("G:\\LIST.$LK", other) == DosLockViolation ? 0 : 1);
  }
  HoldChild(pid);
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "another process took it";
  DosClose(first);
  ASSERT_EQ(DosLockFile("G:\\LIST.$LK", second), DosOk);
  DosClose(second);
  EXPECT_EQ(tree.Read("LIST.$LK"), "");
  uint16_t handle;
  EXPECT_EQ(DosLockFile("G:\\LINK.DAT", handle), DosPathNotFound) << "a link is no lock file";
  EXPECT_EQ(DosLockFile("G:\\DIR", handle), DosAccessDenied);
  EXPECT_EQ(DosLockFile("G:\\NONE\\LIST.$LK", handle), DosPathNotFound);
}

TEST_P(Guards, ALockFileIsMadeReadableByEveryUserAndTakenWhenReadOnly) {
  const mode_t old = umask(077);
  uint16_t handle;
  ASSERT_EQ(DosLockFile("G:\\LIST.$LK", handle), DosOk);
  umask(old);
  DosClose(handle);
  struct stat st;
  ASSERT_EQ(stat(tree.Path("LIST.$LK").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0444, 0444u);
  // One another user made: this one may only read it.
  tree.Write("THEIRS.$LK");
  tree.ReadOnly("THEIRS.$LK");
  ASSERT_EQ(DosLockFile("G:\\THEIRS.$LK", handle), DosOk);
  uint16_t second;
  EXPECT_EQ(DosLockFile("G:\\THEIRS.$LK", second), DosLockViolation);
}

// Each child counts while it holds the lock file.
[[noreturn]] void CountUnderTheLock(int rounds) {
  for (int i = 0; i < rounds; ++i) {
    uint16_t lock, handle;
    TakeTurn([&lock] { return DosLockFile("G:\\COUNTER.$LK", lock) == DosOk; });
    if (DosOpen("G:\\COUNTER.DAT", 0x42, handle) != DosOk) _exit(2);
    AddOneToCounter(handle);
    DosClose(handle);
    DosClose(lock);
  }
  _exit(0);
}

TEST_P(Guards, TheLockHoldsBetweenProcesses) {
  ExpectChildrenKeepEveryCount(tree, "COUNTER.DAT", CountUnderTheLock);
}

TEST(ExtendedError, TellsASharingRefusalFromAnyOtherDenial) {
  SetDosVersion(5);
  TempDir tree;
  MapDrive('G', tree.Root);
  tree.Write("HELD.DAT", "x");
  tree.Write("RO.DAT", "x");
  tree.ReadOnly("RO.DAT");
  uint16_t holder, handle;
  ASSERT_EQ(DosOpen("G:\\HELD.DAT", 0x12, holder), DosOk);
  EXPECT_EQ(DosOpen("G:\\HELD.DAT", 0x40, handle), DosAccessDenied);
  EXPECT_EQ(DosExtendedError(), DosSharingViolation);
  EXPECT_EQ(DosOpen("G:\\RO.DAT", 0x02, handle), DosAccessDenied);
  EXPECT_EQ(DosExtendedError(), DosAccessDenied);
  EXPECT_EQ(DosCreate("G:\\HELD.DAT", 0, handle), DosAccessDenied);
  EXPECT_EQ(DosExtendedError(), DosSharingViolation);
  CloseAllDosHandles();
}

INSTANTIATE_TEST_SUITE_P(DosVersions, Guards, ::testing::Values(2, 5),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return "Dos" + std::to_string(info.param);
                         });

}  // namespace
