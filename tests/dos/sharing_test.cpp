// The sharing rules between two real processes: the first open is held by
// a child, the parent tries every second open against it.
#include <gtest/gtest.h>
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

// Rows: the first open; columns: the second, in the order compatibility,
// deny all, deny write, deny read, deny none, each read, write, read/write.
// Y opens, N is refused (a critical error on DOS included), 1 and 2 open
// only when the file is read-only.
struct ShareRow {
  uint8_t Mode;
  const char* Seconds;
};
const ShareRow ShareTable[] = {
    {0x00, "YYY NNN 1NN NNN 1NN"}, {0x01, "YYY NNN NNN NNN NNN"}, {0x02, "YYY NNN NNN NNN NNN"},
    {0x10, "NNN NNN NNN NNN NNN"}, {0x11, "NNN NNN NNN NNN NNN"}, {0x12, "NNN NNN NNN NNN NNN"},
    {0x20, "2NN NNN YNN NNN YNN"}, {0x21, "NNN NNN NNN YNN YNN"}, {0x22, "NNN NNN NNN NNN YNN"},
    {0x30, "NNN NNN NYN NNN NYN"}, {0x31, "NNN NNN NNN NYN NYN"}, {0x32, "NNN NNN NNN NNN NYN"},
    {0x40, "2NN NNN YYY NNN YYY"}, {0x41, "NNN NNN NNN YYY YYY"}, {0x42, "NNN NNN NNN NNN YYY"},
};
const uint8_t SecondModes[] = {0x00, 0x01, 0x02, 0x10, 0x11, 0x12, 0x20, 0x21,
                               0x22, 0x30, 0x31, 0x32, 0x40, 0x41, 0x42};

// A child that opens name with mode under the given DOS version and holds
// it until told to go. The child's open result comes back first.
struct Holder {
  pid_t Pid = -1;
  int ToChild = -1, FromChild = -1;
  uint16_t OpenResult = 0xFFFF;

  Holder(const char* name, uint8_t mode, uint8_t version, bool create = false) {
    int down[2], up[2];
    if (pipe(down) != 0 || pipe(up) != 0) return;
    Pid = fork();
    if (Pid == 0) {
      close(down[1]);
      close(up[0]);
      SetDosVersion(version);
      uint16_t handle = 0;
      uint16_t result = create ? DosCreate(name, 0, handle) : DosOpen(name, mode, handle);
      if (write(up[1], &result, sizeof result) != sizeof result) _exit(2);
      char go;
      if (read(down[0], &go, 1) < 0) _exit(2);
      _exit(0);
    }
    HoldChild(Pid);
    close(down[0]);
    close(up[1]);
    ToChild = down[1];
    FromChild = up[0];
    if (read(FromChild, &OpenResult, sizeof OpenResult) != sizeof OpenResult) OpenResult = 0xFFFF;
  }
  ~Holder() {
    if (Pid <= 0) return;
    char go = 'g';
    if (write(ToChild, &go, 1) < 0) {
    }
    close(ToChild);
    close(FromChild);
    int status;
    waitpid(Pid, &status, 0);
  }
};

char Attempt(const char* name, uint8_t mode) {
  uint16_t handle;
  uint16_t result = DosOpen(name, mode, handle);
  if (result == DosOk) {
    DosClose(handle);
    return 'Y';
  }
  return result == DosAccessDenied ? 'N' : '?';
}

std::string Expected(const char* cells, bool readOnly) {
  std::string out;
  for (const char* c = cells; *c; ++c) {
    if (*c != ' ') out += *c;
  }
  for (size_t i = 0; i < out.size(); ++i) {
    if (out[i] == '1' || out[i] == '2') out[i] = readOnly ? 'Y' : 'N';
  }
  return out;
}

class Sharing : public ::testing::Test {
 protected:
  void SetUp() override {
    SetDosVersion(5);
    MapDrive('S', tree.Root);
    tree.Write("SHARED.DAT", "data");
  }
  void TearDown() override {
    CloseAllDosHandles();
    SetDosVersion(5);
  }
  TempDir tree;
};

TEST_F(Sharing, TableBetweenTwoProcesses) {
  for (bool readOnly : {false, true}) {
    if (readOnly) tree.ReadOnly("SHARED.DAT");
    for (const ShareRow& row : ShareTable) {
      bool firstWrites = (row.Mode & 0x07) != 0;
      if (readOnly && firstWrites) continue;  // a read-only file opens for reading only
      Holder first("S:\\SHARED.DAT", row.Mode, 5);
      ASSERT_EQ(first.OpenResult, DosOk) << "first open " << int(row.Mode);
      std::string got;
      for (uint8_t second : SecondModes) got += Attempt("S:\\SHARED.DAT", second);
      std::string want = Expected(row.Seconds, readOnly);
      if (readOnly) {
        // Nothing opens a read-only file for writing.
        for (size_t i = 0; i < want.size(); ++i) {
          if ((SecondModes[i] & 0x07) != 0) want[i] = 'N';
        }
      }
      EXPECT_EQ(got, want) << "first open " << std::hex << int(row.Mode)
                           << (readOnly ? " on a read-only file" : "");
    }
  }
}

TEST_F(Sharing, TwoOpensInOneProcessFollowTheSameRules) {
  uint16_t a, b;
  ASSERT_EQ(DosOpen("S:\\SHARED.DAT", 0x40, a), DosOk);
  EXPECT_EQ(DosOpen("S:\\SHARED.DAT", 0x40, b), DosOk);
  DosClose(b);
  EXPECT_EQ(DosOpen("S:\\SHARED.DAT", 0x12, b), DosAccessDenied);
  DosClose(a);
  EXPECT_EQ(DosOpen("S:\\SHARED.DAT", 0x12, b), DosOk) << "closing gives the file free";
}

TEST_F(Sharing, NothingIsEnforcedBeforeDos3) {
  struct Case {
    uint8_t HolderVersion, TrierVersion;
    uint16_t Want;
  } cases[] = {{2, 2, DosOk}, {5, 2, DosOk}, {2, 5, DosOk}, {5, 5, DosAccessDenied}};
  for (const Case& c : cases) {
    Holder first("S:\\SHARED.DAT", 0x12, c.HolderVersion);
    ASSERT_EQ(first.OpenResult, DosOk);
    SetDosVersion(c.TrierVersion);
    uint16_t handle;
    uint16_t result = DosOpen("S:\\SHARED.DAT", 0x12, handle);
    if (result == DosOk) DosClose(handle);
    EXPECT_EQ(result, c.Want) << "holder DOS " << int(c.HolderVersion) << ", trier DOS "
                              << int(c.TrierVersion);
    SetDosVersion(5);
  }
  // DOS 2 knows no sharing bits, so a value DOS 3 refuses is only an access.
  SetDosVersion(2);
  uint16_t handle;
  EXPECT_EQ(DosOpen("S:\\SHARED.DAT", 0x70, handle), DosOk);
  SetDosVersion(5);
  DosClose(handle);
  EXPECT_EQ(DosOpen("S:\\SHARED.DAT", 0x70, handle), DosInvalidAccess);
}

TEST_F(Sharing, RefusedCreateLeavesTheOtherNodesFileWhole) {
  Holder reader("S:\\SHARED.DAT", 0x40, 5);
  ASSERT_EQ(reader.OpenResult, DosOk);
  uint16_t handle;
  EXPECT_EQ(DosCreate("S:\\SHARED.DAT", 0, handle), DosAccessDenied);
  EXPECT_EQ(tree.Read("SHARED.DAT"), "data");
  EXPECT_EQ(DosDelete("S:\\SHARED.DAT"), DosAccessDenied) << "an open file cannot be deleted";
}

TEST_F(Sharing, AWriterInCompatibilityModeKeepsReadersOut) {
  Holder writer("S:\\SHARED.DAT", 0, 5, true);
  ASSERT_EQ(writer.OpenResult, DosOk);
  EXPECT_EQ(Attempt("S:\\SHARED.DAT", 0x40), 'N');
  EXPECT_EQ(Attempt("S:\\SHARED.DAT", 0x20), 'N');
  EXPECT_EQ(Attempt("S:\\SHARED.DAT", 0x02), 'Y') << "compatibility opens share the file";
}

// Each child counts under a deny-all open of the counter itself.
[[noreturn]] void CountUnderDenyAll(int rounds) {
  for (int i = 0; i < rounds; ++i) {
    uint16_t handle;
    TakeTurn([&handle] { return DosOpen("S:\\COUNTER.DAT", 0x12, handle) == DosOk; });
    AddOneToCounter(handle);
    DosClose(handle);
  }
  _exit(0);
}

TEST_F(Sharing, DenyAllLetsOneOpenInAtATime) {
  ExpectChildrenKeepEveryCount(tree, "COUNTER.DAT", CountUnderDenyAll);
}

}  // namespace
