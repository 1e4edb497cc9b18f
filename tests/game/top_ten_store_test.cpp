// Storing an entry when the host does not cooperate: a failing call at
// each step of the update, a list busy for a moment or for good, a missing
// list that another node puts in place, and temporary names that a killed
// node left or someone planted. The caller is told the truth, and the
// files are never written through a planted name.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "base/door_state.h"
#include "game/door_files.h"
#include "game/top_ten.h"
#include "game_fixture.h"
#include "list_file.h"
#include "platform/dos/files.h"
#include "platform/dos/sysop_log.h"
#include "platform/pc/checkpoint.h"
#include "platform/pc/clock.h"
#include "tests/support/file_faults.h"

namespace {

const std::string Kept = " 90% ........................KEPT..01-01-26";
const std::string NotSaved = "Your entry could not be saved!";

// Enters the list with 15 of 20 right as "New Player" and answers ENTER.
void EnterSeventyFive() {
  DoorState.UserName = "New Player";
  DoorState.RightCount = 15;
  DoorState.WrongCount = 5;
  SetAgentAnswers({Typed(0x0D)});
  ScreenOutput.clear();
  EnterTopTen();
}

// The ten places shown after the update, as the screen has them.
std::vector<std::string> ShownPlaces() {
  std::vector<std::string> places;
  size_t at = ScreenOutput.find(Heading + "\r\n");
  if (at == std::string::npos) return places;
  at += Heading.size() + 2;
  for (int k = 0; k < 10; ++k) {
    size_t end = ScreenOutput.find("\r\n", at);
    places.push_back(ScreenOutput.substr(at, end - at));
    at = end + 2;
  }
  return places;
}

// The sysop's log, kept in memory.
std::vector<std::string> Logged;
void KeepLogged(const std::string& event) {
  Logged.push_back(event);
}

// The log's top-ten event for the entry EnterSeventyFive makes.
bool LoggedEntry(const std::string& verdict) {
  for (const std::string& e : Logged) {
    if (e.rfind("top ten " + verdict + " \" 75% ", 0) == 0 &&
        e.find("NEW PLAYER..") != std::string::npos)
      return true;
  }
  return false;
}

using TopTenStore = GameTest;

struct FaultCase {
  const char* Name;
  FileFault Fault;
  const char* Says;  // in the log's verdict
};

TEST_F(TopTenStore, AnEntryThatCannotBeStoredIsNeverReportedAsStored) {
  const FaultCase cases[] = {
      {"the lock cannot be taken",
       {FileCall::Open, "QUORIXTG.$LK", 1, 1, DosAccessDenied},
       "the update lock could not be taken: open QUORIXTG.$LK ("},
      {"the folder takes no new file",
       {FileCall::Open, "QUORIXTG.$TT", 1, 1, DosAccessDenied},
       "written: create QUORIXTG.$TT ("},
      {"the disk is full at the create",
       {FileCall::Open, "QUORIXTG.$TT", 1, 1, DosDiskFull},
       "written: create QUORIXTG.$TT ("},
      {"a write fails", {FileCall::Write, "QUORIXTG.$TT", 1, 1, DosWriteFault}, "write fault"},
      {"the disk is full", {FileCall::Write, "QUORIXTG.$TT", 1, 1, 0, 10}, "disk full"},
      {"the flush to the disk fails", {FileCall::Sync, "QUORIXTG.$TT", 1, 1}, "flush QUORIXTG.$TT"},
      {"the close fails", {FileCall::Close, "QUORIXTG.$TT", 1, 1}, "close QUORIXTG.$TT"},
      {"the list cannot be put in place",
       {FileCall::Rename, "QUORIXTG.TOP", 1, 1},
       "rename QUORIXTG.$TT over QUORIXTG.TOP ("},
  };
  const std::string before = ListFile({Kept});
  for (const FaultCase& c : cases) {
    SCOPED_TRACE(c.Name);
    WriteNodeFile("QUORIXTG.TOP", before);
    ShowTopTen(false);
    Logged.clear();
    SetSysopLogWriter(KeepLogged);
    {
      FileFaults faults;
      faults.Add(c.Fault);
      EnterSeventyFive();
    }
    SetSysopLogWriter(nullptr);
    EXPECT_TRUE(LoggedEntry("not stored")) << (Logged.empty() ? "" : Logged.back());
    // One line, naming the call, the host file and the error.
    ASSERT_EQ(Logged.size(), 1u);
    EXPECT_NE(Logged[0].find(c.Says), std::string::npos) << Logged[0];
    EXPECT_NE(Logged[0].find(" (" + Dir + "/QUORIXTG."), std::string::npos) << Logged[0];
    const std::string congratulations =
        "CONGRATULATIONS... You have entered the TOP TEN WINNERS!\r\n";
    EXPECT_EQ(ScreenOutput.rfind(congratulations + NotSaved + "\r\n", 0), 0u) << ScreenOutput;
    std::vector<std::string> shown = ShownPlaces();
    ASSERT_EQ(shown.size(), 10u);
    EXPECT_EQ(shown[0], Kept);
    for (int k = 1; k < 10; ++k) EXPECT_EQ(shown[size_t(k)], Placeholder) << "place " << k + 1;
    EXPECT_NE(ScreenOutput.find("Press your ENTER key"), std::string::npos);
    EXPECT_EQ(ReadNodeFile("QUORIXTG.TOP"), before);
    EXPECT_FALSE(NodeFileExists("QUORIXTG.$TT"));
    EXPECT_FALSE(NodeFileExists("QUORIXTG.CLR")) << "a bulletin without the list's entry";
    TearDown();
    SetUp();
  }
  // Without a fault the same entry is stored, and nothing says otherwise.
  WriteNodeFile("QUORIXTG.TOP", before);
  ShowTopTen(false);
  Logged.clear();
  SetSysopLogWriter(KeepLogged);
  EnterSeventyFive();
  SetSysopLogWriter(nullptr);
  EXPECT_TRUE(LoggedEntry("stored"));
  EXPECT_FALSE(LoggedEntry("not stored"));
  EXPECT_EQ(ScreenOutput.find(NotSaved), std::string::npos);
  EXPECT_NE(ReadNodeFile("QUORIXTG.TOP").find("NEW PLAYER"), std::string::npos);
}

TEST_F(TopTenStore, AMissingListThatAppearsMeanwhileIsReadNotWiped) {
  // The first open finds no list; by the time the door creates one,
  // another node has put its list in place.
  const std::string theirs = ListFile({Kept});
  WriteNodeFile("QUORIXTG.TOP", theirs);
  {
    FileFaults faults;
    faults.Add({FileCall::Open, "QUORIXTG.TOP", 1, 1, DosFileNotFound});
    ShowTopTen(false);
  }
  EXPECT_EQ(ReadNodeFile("QUORIXTG.TOP"), theirs);
  EXPECT_EQ(TopTenEntries[1].Str(), Kept);
  EXPECT_NE(ScreenOutput.find(Kept), std::string::npos);
}

// Another program holds the list open in compatibility mode, which keeps
// readers out; the test's pump lets it go after releaseAfterMs of real time.
uint16_t Holder = NoHandle;
int64_t ReleaseAtRealMs = 0;

bool ReleasingPump(int maxBlockMs) {
  if (maxBlockMs > 0) ClockAdvance(maxBlockMs);
  if (Holder != NoHandle && RealMillis() >= ReleaseAtRealMs) {
    DosClose(Holder);
    Holder = NoHandle;
  }
  return false;
}

TEST_F(TopTenStore, AListBusyForAMomentIsReadOnceFreeAndOneBusyForGoodIsLeftAlone) {
  const std::string list = ListFile({Kept});
  for (int releaseAfterMs : {300, 60'000}) {
    SCOPED_TRACE("held for " + std::to_string(releaseAfterMs) + " ms");
    WriteNodeFile("QUORIXTG.TOP", list);
    ASSERT_EQ(DosOpen("QUORIXTG.TOP", 0x02, Holder), DosOk);
    ReleaseAtRealMs = RealMillis() + releaseAfterMs;
    SetHostPump(ReleasingPump);
    const int64_t realStart = RealMillis(), clockStart = ClockMillis();
    ShowTopTen(false);
    const int64_t realWait = RealMillis() - realStart;
    const bool shown = ScreenOutput.find(Kept) != std::string::npos;
    if (Holder != NoHandle) DosClose(Holder);
    Holder = NoHandle;
    EXPECT_EQ(shown, releaseAfterMs < 1000);
    EXPECT_EQ(ReadNodeFile("QUORIXTG.TOP"), list);
    if (!shown) {
      // The bound counts real seconds while the virtual clock stands.
      EXPECT_GE(realWait, TopTenBusyWaitSeconds * 1000);
      EXPECT_EQ(ScreenOutput, "") << "nothing of a list that could not be read";
      EXPECT_LT(ClockMillis() - clockStart, 1000);
    }
    TearDown();
    SetUp();
  }
}

TEST_F(TopTenStore, AListThisNodeMayNotReadIsNoWait) {
  WriteNodeFile("QUORIXTG.TOP", ListFile({Kept}));
  FileFaults faults;
  faults.Add({FileCall::Open, "QUORIXTG.TOP", 1, EveryCall, DosAccessDenied});
  const int64_t realStart = RealMillis();
  ShowTopTen(false);
  EXPECT_LT(RealMillis() - realStart, 1000);
  EXPECT_EQ(ScreenOutput, "");
  EXPECT_EQ(faults.Calls(FileCall::Open, "QUORIXTG.TOP"), 1);
}

TEST_F(TopTenStore, TheUpdateLockWaitsTenRealSecondsForAnotherNode) {
  WriteNodeFile("QUORIXTG.TOP", ListFile({Kept}));
  ShowTopTen(false);
  uint16_t otherNode = NoHandle;
  ASSERT_EQ(DosLockFile("QUORIXTG.$LK", otherNode), DosOk);
  const int64_t realStart = RealMillis(), clockStart = ClockMillis();
  EnterSeventyFive();
  const int64_t realWait = RealMillis() - realStart;
  DosClose(otherNode);
  EXPECT_NE(ScreenOutput.find(NotSaved), std::string::npos);
  EXPECT_GE(realWait, TopTenLockWaitSeconds * 1000);
  EXPECT_LT(ClockMillis() - clockStart, 60'000) << "the wait ran on the virtual clock";
  EXPECT_EQ(ReadNodeFile("QUORIXTG.TOP").find("NEW PLAYER"), std::string::npos);
}

// Another node's update that lands between the end of this caller's game
// and this node's update: it fills the list with better scores.
const std::string Better = " 95% .......................OTHER..01-01-26";
HostFileCalls RealCalls;
uint16_t LockAfterAnotherNodesUpdate(const std::string& path, int& fd) {
  WriteNodeFile("QUORIXTG.TOP", ListFile(std::vector<std::string>(10, Better)));
  return RealCalls.LockFile(path, fd);
}

TEST_F(TopTenStore, AnEntryOtherCallersPushedOutIsToldSoAndNotAsAFault) {
  WriteNodeFile("QUORIXTG.TOP", ListFile({Kept}));
  ShowTopTen(false);
  Logged.clear();
  SetSysopLogWriter(KeepLogged);
  RealCalls = HostFiles;
  HostFiles.LockFile = LockAfterAnotherNodesUpdate;
  EnterSeventyFive();
  HostFiles = RealCalls;
  SetSysopLogWriter(nullptr);
  EXPECT_EQ(ScreenOutput.rfind("CONGRATULATIONS... You have entered the TOP TEN WINNERS!\r\n"
                               "Other callers' better scores filled the list while you played.\r\n",
                               0),
            0u)
      << ScreenOutput;
  EXPECT_EQ(ScreenOutput.find(NotSaved), std::string::npos);
  EXPECT_EQ(ShownPlaces(), std::vector<std::string>(10, Better));
  EXPECT_TRUE(LoggedEntry("not stored"));
  EXPECT_EQ(ReadNodeFile("QUORIXTG.TOP"), ListFile(std::vector<std::string>(10, Better)));
}

// A sysop keeps the list and its colour copy as links into the BBS's
// bulletin folder, made by the door's own user: they are followed, and
// stay links to the new files, which keep the mode the sysop gave.
TEST_F(TopTenStore, LinksTheDoorsOwnUserMadeAreFollowedAndKept) {
  const std::string bulletins = Dir + "/bulletins";
  std::filesystem::create_directories(bulletins);
  WriteNodeFile(bulletins + "/QUORIX.BBS", ListFile({Kept}));
  ASSERT_EQ(chmod((bulletins + "/QUORIX.BBS").c_str(), 0604), 0);
  // The list through a chain of two links; the colour copy's target is
  // not made yet.
  ASSERT_EQ(symlink("bulletins/QUORIX.BBS", "LIST.LNK"), 0);
  ASSERT_EQ(symlink((Dir + "/LIST.LNK").c_str(), "QUORIXTG.TOP"), 0);
  ASSERT_EQ(symlink("bulletins/QUORIX.CLR", "QUORIXTG.CLR"), 0);
  ShowTopTen(false);
  EXPECT_EQ(TopTenEntries[1].Str(), Kept);
  EnterSeventyFive();
  EXPECT_EQ(ScreenOutput.find(NotSaved), std::string::npos) << ScreenOutput;
  struct stat st;
  for (const char* name : {"QUORIXTG.TOP", "LIST.LNK", "QUORIXTG.CLR"}) {
    ASSERT_EQ(lstat(name, &st), 0) << name;
    EXPECT_TRUE(S_ISLNK(st.st_mode)) << name << " is no longer a link";
  }
  const std::string list = ReadNodeFile(bulletins + "/QUORIX.BBS");
  EXPECT_EQ(list.find(Title + "\r\n" + Heading + "\r\n" + Kept + "\r\n"), 0u) << list;
  EXPECT_NE(list.find("NEW PLAYER"), std::string::npos) << list;
  ASSERT_EQ(stat((bulletins + "/QUORIX.BBS").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0604u);
  EXPECT_NE(ReadNodeFile(bulletins + "/QUORIX.CLR").find("NEW PLAYER"), std::string::npos);
  EXPECT_FALSE(NodeFileExists(bulletins + "/QUORIX.$TT"));
}

struct PlantedCase {
  const char* Name;
  bool Link;           // a symbolic link, else a file a killed node left
  const char* Target;  // what the link points to, in the victim folder
};

TEST_F(TopTenStore, TemporaryNamesLeftOrPlantedNeitherBlockNorRedirectTheUpdate) {
  const PlantedCase cases[] = {
      {"files a killed node left", false, ""},
      {"links to files the node may write", true, "VICTIM"},
      {"links to nothing", true, "NOTHING"},
      {"links to a folder", true, "FOLDER"},
  };
  for (const PlantedCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string victims = Dir + "/victims";
    std::filesystem::create_directories(victims + "/FOLDER");
    WriteNodeFile(victims + "/VICTIM", "precious");
    WriteNodeFile("QUORIXTG.TOP", ListFile({Kept}));
    for (const char* temp : {"QUORIXTG.$TT", "QUORIXTG.$CL"}) {
      if (c.Link)
        ASSERT_EQ(symlink((victims + "/" + c.Target).c_str(), temp), 0);
      else
        WriteNodeFile(temp, "half a list");
    }
    ShowTopTen(false);
    EnterSeventyFive();
    EXPECT_EQ(ScreenOutput.find(NotSaved), std::string::npos);
    EXPECT_EQ(ReadNodeFile(victims + "/VICTIM"), "precious");
    EXPECT_FALSE(NodeFileExists(victims + "/NOTHING"));
    EXPECT_TRUE(std::filesystem::is_empty(victims + "/FOLDER"));
    for (const char* file : {"QUORIXTG.TOP", "QUORIXTG.CLR"}) {
      struct stat st;
      ASSERT_EQ(lstat(file, &st), 0) << file;
      EXPECT_TRUE(S_ISREG(st.st_mode)) << file << " is not a plain file";
      EXPECT_NE(ReadNodeFile(file).find("NEW PLAYER"), std::string::npos) << file;
    }
    EXPECT_FALSE(NodeFileExists("QUORIXTG.$TT"));
    EXPECT_FALSE(NodeFileExists("QUORIXTG.$CL"));
    TearDown();
    SetUp();
  }
}

// What blocks an update in the shared folder is named in the log with the
// call, the host file and the error; a colour copy left behind is said too.
TEST_F(TopTenStore, WhatBlocksTheUpdateIsNamedInTheLog) {
  const struct {
    const char* Name;
    const char* Folder;    // a folder planted at this name
    const char* ReadOnly;  // a file made read-only
    bool Stored;
    const char* Says;
  } cases[] = {
      {"a folder at the temporary name", "QUORIXTG.$TT", nullptr, false,
       "the list could not be written: create QUORIXTG.$TT (@/QUORIXTG.$TT): DOS error 80, file "
       "exists (a folder stands at that name)"},
      {"a read-only list", nullptr, "QUORIXTG.TOP", false,
       "the list could not be written: rename QUORIXTG.$TT over QUORIXTG.TOP (@/QUORIXTG.TOP): DOS "
       "error 5, access denied (the file is read-only)"},
      {"a read-only list after a colour copy that could not be written", "QUORIXTG.$CL",
       "QUORIXTG.TOP", false,
       "the list could not be written: rename QUORIXTG.$TT over QUORIXTG.TOP (@/QUORIXTG.TOP): DOS "
       "error 5, access denied (the file is read-only)"},
      {"a folder at the colour copy", "QUORIXTG.CLR", nullptr, true,
       "colour copy QUORIXTG.CLR left behind the list: rename QUORIXTG.$CL over QUORIXTG.CLR "
       "(@/QUORIXTG.CLR): DOS error 5, access denied (a folder stands at that name)"},
      {"a folder at the colour copy's temporary name", "QUORIXTG.$CL", nullptr, true,
       "colour copy QUORIXTG.CLR left behind the list: create QUORIXTG.$CL (@/QUORIXTG.$CL): DOS "
       "error 80, file exists (a folder stands at that name)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    WriteNodeFile("QUORIXTG.TOP", ListFile({Kept}));
    if (c.Folder) std::filesystem::create_directory(Dir + "/" + c.Folder);
    if (c.ReadOnly) chmod(c.ReadOnly, 0444);
    ShowTopTen(false);
    Logged.clear();
    SetSysopLogWriter(KeepLogged);
    EnterSeventyFive();
    SetSysopLogWriter(nullptr);
    std::string says = c.Says;
    says.replace(says.find('@'), 1, Dir);
    bool found = false;
    for (const std::string& e : Logged) found = found || e.find(says) != std::string::npos;
    EXPECT_TRUE(found) << ::testing::PrintToString(Logged);
    EXPECT_TRUE(LoggedEntry(c.Stored ? "stored" : "not stored"));
    if (c.ReadOnly) chmod(c.ReadOnly, 0644);
    TearDown();
    SetUp();
  }
}

}  // namespace
