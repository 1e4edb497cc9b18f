// Directory search: wildcards, the attribute mask, and the attributes found.
#include <gtest/gtest.h>

#include <string>

#include "platform/dos/dos_names.h"
#include "platform/dos/files.h"
#include "platform/dos/find.h"
#include "tests/support/temp_dir.h"

namespace {

class Find : public ::testing::Test {
 protected:
  void SetUp() override {
    tree.Write("A.TXT", "12345");
    tree.Write("b.txt");
    tree.Write(".hidden");
    tree.Write("NOEXT");
    tree.Write("ro.dat");
    tree.ReadOnly("ro.dat");
    tree.Dir("Dir");
    MapDrive('D', tree.Root);
  }
  TempDir tree;
};

std::string FindAll(const char* pattern, uint8_t mask, uint16_t& first) {
  DosSearch search;
  std::string names;
  first = DosFindFirst(pattern, mask, search);
  for (uint16_t r = first; r == 0; r = DosFindNext(search)) {
    if (!names.empty()) names += ",";
    names += search.Name;
  }
  return names;
}

TEST_F(Find, PatternsAndMasks) {
  struct Case {
    const char* Pattern;
    uint8_t Mask;
    uint16_t First;
    const char* Names;
  } cases[] = {
      {"D:\\*.*", 0, 0, "A.TXT,NOEXT,b.txt,ro.dat"},
      {"D:\\*.*", AttrDirectory, 0, "A.TXT,Dir,NOEXT,b.txt,ro.dat"},
      {"D:\\*.*", AttrHidden, 0, ".hidden,A.TXT,NOEXT,b.txt,ro.dat"},
      {"D:\\*.*", AttrAnyFile, 0, ".hidden,A.TXT,Dir,NOEXT,b.txt,ro.dat"},
      {"d:/*.txt", 0, 0, "A.TXT,b.txt"},
      {"D:\\?.TXT", 0, 0, "A.TXT,b.txt"},
      {"D:\\??.TXT", 0, 0, "A.TXT,b.txt"},
      {"D:\\A?.T*", 0, 0, "A.TXT"},
      {"D:\\*", 0, 0, "NOEXT"},
      {"D:\\R*.*", AttrReadOnly, 0, "ro.dat"},
      {"D:\\a.txt", AttrAnyFile, 0, "A.TXT"},
      {"D:\\MVDOORS.DAT", AttrAnyFile, 2, ""},
      {"D:\\*.*", AttrVolumeLabel, 2, ""},
      {"D:\\NODIR\\*.*", AttrAnyFile, 3, ""},
      {"Z:\\*.*", AttrAnyFile, 3, ""},
  };
  for (const Case& c : cases) {
    uint16_t first;
    EXPECT_EQ(FindAll(c.Pattern, c.Mask, first), c.Names) << c.Pattern << " mask " << int(c.Mask);
    EXPECT_EQ(first, c.First) << c.Pattern << " mask " << int(c.Mask);
  }
}

TEST_F(Find, AttributesAndSizes) {
  struct Case {
    const char* Pattern;
    uint8_t Attribute;
    uint32_t Size;
  } cases[] = {
      {"D:\\A.TXT", AttrArchive, 5},
      {"D:\\RO.DAT", AttrArchive | AttrReadOnly, 0},
      {"D:\\DIR", AttrDirectory, 0},
      {"D:\\.HIDDEN", AttrArchive | AttrHidden, 0},
  };
  for (const Case& c : cases) {
    DosSearch search;
    ASSERT_EQ(DosFindFirst(c.Pattern, AttrAnyFile, search), 0) << c.Pattern;
    EXPECT_EQ(search.Attribute, c.Attribute) << c.Pattern;
    EXPECT_EQ(search.Size, c.Size) << c.Pattern;
  }
  DosSearch search;
  ASSERT_EQ(DosFindFirst("D:\\A.TXT", AttrAnyFile, search), 0);
  EXPECT_EQ(DosFindNext(search), 18);
  EXPECT_EQ(DosFindNext(search), 18) << "an ended search stays ended";
  DosSearch never;
  EXPECT_EQ(DosFindNext(never), 18);
}

}  // namespace
