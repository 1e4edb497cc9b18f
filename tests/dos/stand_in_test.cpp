// Host files standing in for names of the current directory: opened and
// found by their DOS names, in any case, the folder's own entry first for
// a fall-back and never for a stand-in.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/dos/dos_names.h"
#include "platform/dos/files.h"
#include "platform/dos/find.h"
#include "platform/dos/stand_in_files.h"
#include "tests/support/temp_dir.h"

namespace {

class StandIns : public ::testing::Test {
 protected:
  void SetUp() override {
    tree.Dir("node");
    tree.Dir("data");
    tree.Write("node/OWN.DAT", "node");
    tree.Write("data/own.dat", "data");
    tree.Write("data/Shared.Lmt", "data");
    tree.Write("asked.dat", "asked");
    tree.Write("node/ASKED.DAT", "node");
    saved = std::filesystem::current_path();
    std::filesystem::current_path(tree.Path("node"));
    FallBackFile("OWN.DAT", tree.Path("data"));
    FallBackFile("SHARED.LMT", tree.Path("data"));
    FallBackFile("NOWHERE.DAT", tree.Path("data"));
    StandInFile("ASKED.DAT", tree.Path("asked.dat"));
  }
  void TearDown() override {
    ClearStandInFiles();
    std::filesystem::current_path(saved);
    CloseAllDosHandles();
  }
  TempDir tree;
  std::filesystem::path saved;
};

TEST_F(StandIns, OpenAndFindReachTheFileThatStandsIn) {
  const struct {
    const char* Name;
    const char* Path;  // below the tree; nullptr: not found
  } cases[] = {
      {"OWN.DAT", "node/OWN.DAT"},        // the node folder's own first
      {"shared.lmt", "data/Shared.Lmt"},  // then the data folder's, in any case
      {"asked.dat", "asked.dat"},         // a stand-in over the folder's own
      {"NOWHERE.DAT", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    std::string path;
    uint16_t opened = DosHostPath(c.Name, path);
    EXPECT_EQ(opened, DosOk);
    DosSearch search;
    uint16_t found = DosFindFirst(c.Name, AttrArchive, search);
    if (!c.Path) {
      EXPECT_EQ(found, DosFileNotFound);
      continue;
    }
    EXPECT_EQ(path, tree.Path(c.Path));
    EXPECT_EQ(found, DosOk);
    EXPECT_EQ(DosFindNext(search), 18);
    uint16_t handle = 0;
    ASSERT_EQ(DosOpen(c.Name, 0x40, handle), DosOk);
    char buffer[16] = {};
    uint16_t done = 0;
    EXPECT_EQ(DosRead(handle, buffer, sizeof buffer, done), DosOk);
    EXPECT_EQ(std::string(buffer, done), tree.Read(c.Path));
    DosClose(handle);
  }
}

}  // namespace
