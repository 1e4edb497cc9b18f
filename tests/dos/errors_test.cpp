// The DOS error codes of the file calls, and what the calls do to the data.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <string>

#include "platform/dos/dos_names.h"
#include "platform/dos/files.h"
#include "platform/dos/system.h"
#include "tests/support/temp_dir.h"

namespace {

class Files : public ::testing::Test {
 protected:
  void SetUp() override {
    SetDosVersion(5);
    MapDrive('F', tree.Root);
    tree.Dir("DIR");
    tree.Write("DATA.DAT", "0123456789");
    tree.Write("RO.DAT", "ro");
    tree.ReadOnly("RO.DAT");
  }
  void TearDown() override { CloseAllDosHandles(); }
  TempDir tree;
};

TEST_F(Files, OpenAndNameErrors) {
  struct Case {
    const char* What;
    uint16_t Want;
    uint16_t Got;
  };
  uint16_t h;
  Case cases[] = {
      {"missing file", DosFileNotFound, DosOpen("F:\\NONE.DAT", 0, h)},
      {"missing directory", DosPathNotFound, DosOpen("F:\\NONE\\A.DAT", 0, h)},
      {"access 3", DosInvalidAccess, DosOpen("F:\\DATA.DAT", 0x03, h)},
      {"sharing 5", DosInvalidAccess, DosOpen("F:\\DATA.DAT", 0x50, h)},
      {"a directory", DosAccessDenied, DosOpen("F:\\DIR", 0, h)},
      {"read-only for writing", DosAccessDenied, DosOpen("F:\\RO.DAT", 0x02, h)},
      {"create over read-only", DosAccessDenied, DosCreate("F:\\RO.DAT", 0, h)},
      {"create over a directory", DosAccessDenied, DosCreate("F:\\DIR", 0, h)},
      {"create in a missing directory", DosPathNotFound, DosCreate("F:\\NONE\\A.DAT", 0, h)},
      {"delete missing", DosFileNotFound, DosDelete("F:\\NONE.DAT")},
      {"delete read-only", DosAccessDenied, DosDelete("F:\\RO.DAT")},
      {"rename missing", DosFileNotFound, DosRename("F:\\NONE.DAT", "F:\\X.DAT")},
      {"rename onto existing", DosAccessDenied, DosRename("F:\\DATA.DAT", "F:\\ro.dat")},
      {"replace missing", DosFileNotFound, DosReplace("F:\\NONE.DAT", "F:\\DATA.DAT")},
  };
  for (const Case& c : cases) EXPECT_EQ(c.Got, c.Want) << c.What;
  EXPECT_EQ(tree.Read("DATA.DAT"), "0123456789");
  EXPECT_EQ(tree.Read("RO.DAT"), "ro");
}

TEST_F(Files, HandleErrors) {
  uint16_t readOnly, writeOnly, done;
  uint32_t position;
  char buffer[4];
  ASSERT_EQ(DosOpen("F:\\DATA.DAT", 0x00, readOnly), DosOk);
  ASSERT_EQ(DosOpen("F:\\DATA.DAT", 0x01, writeOnly), DosOk);
  EXPECT_GE(readOnly, 5);
  EXPECT_EQ(DosWrite(readOnly, "x", 1, done), DosAccessDenied);
  EXPECT_EQ(DosRead(writeOnly, buffer, 1, done), DosAccessDenied);
  EXPECT_EQ(DosSeek(readOnly, 0, 3, position), DosInvalidFunction);
  EXPECT_EQ(DosSeek(readOnly, -1, 0, position), DosInvalidFunction);
  for (uint16_t bad : {0, 1, 4, 19, 20, 0xFFFF}) {
    EXPECT_EQ(DosRead(bad, buffer, 1, done), DosInvalidHandle) << bad;
    EXPECT_EQ(DosClose(bad), DosInvalidHandle) << bad;
  }
  EXPECT_EQ(DosClose(readOnly), DosOk);
  EXPECT_EQ(DosClose(readOnly), DosInvalidHandle);
  EXPECT_EQ(DosRead(readOnly, buffer, 1, done), DosInvalidHandle);
}

TEST_F(Files, FifteenFilesOpenAtMost) {
  uint16_t handles[15];
  for (uint16_t& h : handles) ASSERT_EQ(DosOpen("F:\\DATA.DAT", 0x40, h), DosOk);
  uint16_t extra;
  EXPECT_EQ(DosOpen("F:\\DATA.DAT", 0x40, extra), DosTooManyOpenFiles);
  EXPECT_EQ(DosCreate("F:\\NEW.DAT", 0, extra), DosTooManyOpenFiles);
  DosClose(handles[3]);
  EXPECT_EQ(DosOpen("F:\\DATA.DAT", 0x40, extra), DosOk);
  EXPECT_EQ(extra, handles[3]) << "the lowest free handle is given again";
}

TEST_F(Files, ReadWriteSeekAndSize) {
  uint16_t h, done;
  uint32_t position, size;
  char buffer[16] = {};
  ASSERT_EQ(DosOpen("F:\\DATA.DAT", 0x02, h), DosOk);
  ASSERT_EQ(DosSeek(h, -3, 2, position), DosOk);
  EXPECT_EQ(position, 7u);
  ASSERT_EQ(DosRead(h, buffer, 16, done), DosOk);
  EXPECT_EQ(std::string(buffer, done), "789");
  EXPECT_EQ(DosRead(h, buffer, 16, done), DosOk);
  EXPECT_EQ(done, 0) << "the end of the file reads nothing";
  ASSERT_EQ(DosSeek(h, 4, 0, position), DosOk);
  ASSERT_EQ(DosWrite(h, "ab", 2, done), DosOk);
  EXPECT_EQ(done, 2);
  EXPECT_EQ(DosFileSize(h, size), DosOk);
  EXPECT_EQ(size, 10u);
  // A write of nothing cuts the file at the position.
  ASSERT_EQ(DosWrite(h, "", 0, done), DosOk);
  EXPECT_EQ(DosFileSize(h, size), DosOk);
  EXPECT_EQ(size, 6u);
  EXPECT_EQ(DosCommit(h), DosOk);
  DosClose(h);
  EXPECT_EQ(tree.Read("DATA.DAT"), "0123ab");
}

TEST_F(Files, CreateCutsAndReplaceSwapsInOneStep) {
  uint16_t h, done;
  ASSERT_EQ(DosCreate("F:\\data.dat", 0, h), DosOk);
  DosClose(h);
  EXPECT_EQ(tree.Read("DATA.DAT"), "") << "an existing file is cut to 0";

  tree.Write("TOP.BBS", "old list");
  ASSERT_EQ(DosCreate("F:\\TOP.TMP", 0, h), DosOk);
  ASSERT_EQ(DosWrite(h, "new list", 8, done), DosOk);
  DosClose(h);
  uint16_t reader;
  ASSERT_EQ(DosOpen("F:\\TOP.BBS", 0x40, reader), DosOk);
  EXPECT_EQ(DosReplace("F:\\TOP.TMP", "F:\\top.bbs"), DosOk);
  EXPECT_FALSE(tree.Exists("TOP.TMP"));
  EXPECT_FALSE(tree.Exists("top.bbs")) << "the existing entry is the one replaced";
  EXPECT_EQ(tree.Read("TOP.BBS"), "new list");
  char buffer[16];
  ASSERT_EQ(DosRead(reader, buffer, 16, done), DosOk);
  EXPECT_EQ(std::string(buffer, done), "old list") << "a reader keeps the file it opened";

  EXPECT_EQ(DosRename("F:\\TOP.BBS", "F:\\DIR\\Moved.BBS"), DosOk);
  EXPECT_EQ(tree.Read("DIR/Moved.BBS"), "new list");
  ASSERT_EQ(DosCreate("F:\\SEALED.DAT", 0x01, h), DosOk);
  EXPECT_EQ(DosWrite(h, "ok", 2, done), DosOk) << "the creating handle may still write";
  DosClose(h);
  EXPECT_EQ(DosOpen("F:\\SEALED.DAT", 0x02, h), DosAccessDenied);
}

// A file-size limit stands in for a full disk.
[[noreturn]] void WriteOnAFullDisk() {
  rlimit limit{100, 100};
  setrlimit(RLIMIT_FSIZE, &limit);
  uint16_t h, done = 0;
  char data[200] = {};
  if (DosCreate("F:\\FULL.DAT", 0, h) != DosOk) std::_Exit(2);
  uint16_t result = DosWrite(h, data, 200, done);
  uint16_t after = 1;
  uint16_t second = DosWrite(h, data, 10, after);
  std::_Exit(result == DosOk && done == 100 && second == DosOk && after == 0 ? 0 : 1);
}

TEST_F(Files, AFullDiskGivesAShortCount) {
  EXPECT_EXIT(WriteOnAFullDisk(), ::testing::ExitedWithCode(0), "");
}

}  // namespace
