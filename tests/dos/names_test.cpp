// DOS names on the host: drives, separators, case, "..", the current
// directory and names of any length.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "platform/dos/dos_names.h"
#include "platform/dos/files.h"
#include "tests/support/temp_dir.h"

namespace {

class Names : public ::testing::Test {
 protected:
  void SetUp() override {
    tree.Dir("Sub/Deeper");
    tree.Write("Sub/File.TXT", "x");
    tree.Write("other.dat", "y");
    tree.Write("Dup.txt");
    tree.Write("DUP.TXT");
    MapDrive('X', tree.Root);
    MapDrive('Q', "");
    saved = std::filesystem::current_path();
  }
  void TearDown() override {
    std::filesystem::current_path(saved);
    CloseAllDosHandles();
  }
  TempDir tree;
  std::filesystem::path saved;
};

struct NameCase {
  const char* Name;
  uint16_t Result;
  const char* HostPath;  // below the tree's root; nullptr when it does not map
};

void CheckNames(const TempDir& tree, const NameCase* cases, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    const NameCase& c = cases[i];
    std::string hostPath;
    EXPECT_EQ(DosHostPath(c.Name, hostPath), c.Result) << c.Name;
    if (c.HostPath) {
      EXPECT_EQ(hostPath, tree.Path(c.HostPath)) << c.Name;
    } else {
      EXPECT_EQ(hostPath, "") << c.Name;
    }
  }
}

TEST_F(Names, DriveNamesMapInsideTheDrive) {
  const NameCase cases[] = {
      {"X:\\SUB\\FILE.TXT", DosOk, "Sub/File.TXT"},
      {"x:/sub/file.txt", DosOk, "Sub/File.TXT"},
      {"X:\\Sub\\\\Deeper\\.\\NEW.TXT", DosOk, "Sub/Deeper/NEW.TXT"},
      {"X:\\SUB\\NewFile.Txt", DosOk, "Sub/NewFile.Txt"},
      {"X:\\SUB\\..\\OTHER.DAT", DosOk, "other.dat"},
      {"X:OTHER.DAT", DosOk, "other.dat"},
      {"X:\\Dup.txt", DosOk, "Dup.txt"},
      {"X:\\DUP.TXT", DosOk, "DUP.TXT"},
      {"X:\\dup.TXT", DosOk, "DUP.TXT"},
      {"X:\\..\\etc\\passwd", DosPathNotFound, nullptr},
      {"X:\\SUB\\..\\..\\other.dat", DosPathNotFound, nullptr},
      {"X:\\SUB\\..", DosPathNotFound, nullptr},
      {"Q:\\FILE.TXT", DosPathNotFound, nullptr},
      {"1:\\FILE.TXT", DosPathNotFound, nullptr},
      {"X:\\NOPE\\FILE.TXT", DosPathNotFound, nullptr},
      {"X:\\OTHER.DAT\\FILE.TXT", DosPathNotFound, nullptr},
      {"X:\\SUB\\", DosPathNotFound, nullptr},
      {"X:\\F*.TXT", DosPathNotFound, nullptr},
      {"", DosFileNotFound, nullptr},
  };
  CheckNames(tree, cases, std::size(cases));
}

TEST_F(Names, RelativeNamesStartInTheCurrentDirectory) {
  std::filesystem::current_path(tree.Path("Sub"));
  const NameCase cases[] = {
      {"FILE.TXT", DosOk, "Sub/File.TXT"},   {"deeper\\x.dat", DosOk, "Sub/Deeper/x.dat"},
      {"..\\OTHER.DAT", DosOk, "other.dat"}, {"\\OTHER.DAT", DosOk, "other.dat"},
      {"X:FILE.TXT", DosOk, "Sub/File.TXT"}, {"..\\..\\OTHER.DAT", DosPathNotFound, nullptr},
  };
  CheckNames(tree, cases, std::size(cases));
}

TEST_F(Names, OutsideAnyDriveTheCurrentDirectoryIsTheFloor) {
  TempDir outside;
  outside.Write("HERE.DAT");
  std::filesystem::current_path(outside.Root);
  std::string hostPath;
  EXPECT_EQ(DosHostPath("here.dat", hostPath), DosOk);
  EXPECT_EQ(hostPath, outside.Path("HERE.DAT"));
  EXPECT_EQ(DosHostPath("..\\HERE.DAT", hostPath), DosPathNotFound);
  EXPECT_EQ(DosHostPath("\\HERE.DAT", hostPath), DosPathNotFound) << "no current drive";
}

TEST_F(Names, NamesOfAnyLengthFailCleanly) {
  std::string deep = "X:";
  for (int i = 0; i < 20; ++i) deep += "\\SUB\\..";
  deep += "\\OTHER.DAT";
  std::string hostPath;
  EXPECT_EQ(DosHostPath(deep.c_str(), hostPath), DosOk) << "a 150-character name";
  for (size_t length : {256u, 300u, 5000u, 100000u}) {
    std::string name = "X:\\" + std::string(length, 'A');
    uint16_t handle;
    EXPECT_EQ(DosOpen(name.c_str(), 0, handle), DosPathNotFound) << length;
    EXPECT_EQ(DosCreate(name.c_str(), 0, handle), DosPathNotFound) << length;
  }
  uint16_t handle;
  EXPECT_EQ(DosOpen(nullptr, 0, handle), DosPathNotFound);
}

TEST_F(Names, ANewFileKeepsItsNameAsGiven) {
  uint16_t handle;
  ASSERT_EQ(DosCreate("x:\\sub\\deeper\\NewName.Top", 0, handle), DosOk);
  DosClose(handle);
  EXPECT_TRUE(tree.Exists("Sub/Deeper/NewName.Top"));
  ASSERT_EQ(DosOpen("X:\\SUB\\DEEPER\\NEWNAME.TOP", 0, handle), DosOk);
  DosClose(handle);
}

}  // namespace
