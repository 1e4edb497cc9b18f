#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/door_state.h"
#include "flow/command_line.h"
#include "game/door_files.h"
#include "platform/dos/params.h"

namespace {

struct CommandLineCase {
  const char* Name;
  std::vector<std::string> Params;
  bool Local;
  const char* Base;
};

const CommandLineCase CommandLineCases[] = {
    {"no parameters", {}, false, ""},
    {"small /l", {"/l"}, true, ""},
    {"-local", {"-local"}, true, ""},
    {"contains LOCAL", {"xlocalx"}, true, ""},
    {"/P with path", {"/P", "C:\\MV\\DISPLAY\\DORBUL1"}, false, "C:\\MV\\DISPLAY\\DORBUL1"},
    {"path after /P also tested", {"/P", "C:\\LOCAL\\BUL"}, true, "C:\\LOCAL\\BUL"},
    {"small letters, extension dropped",
     {"/p", "c:\\mv\\display\\dorbul1.txt"},
     false,
     "C:\\MV\\DISPLAY\\DORBUL1"},
    {"/P last", {"/L", "/P"}, true, ""},
    {"/P then empty", {"/P", "", "bul"}, false, ""},
    {"/PX is not the switch", {"/PX", "bul"}, false, ""},
    {"/P twice, later wins", {"/P", "one", "/P", "two"}, false, "TWO"},
    {"other parameters passed over", {"-x", "abc", "/Q"}, false, ""},
    {"long name keeps its first 8", {"/P", std::string(90, 'a')}, false, "AAAAAAAA"},
};

TEST(ReadCommandLine, Cases) {
  for (const CommandLineCase& c : CommandLineCases) {
    DoorState = DoorStateRecord{};
    SetDoorParameters("QUORIXTG", c.Params);
    ReadCommandLine();
    EXPECT_EQ(DoorState.LocalMode, c.Local) << c.Name;
    EXPECT_EQ(DoorState.BulletinBase.Str(), c.Base) << c.Name;
  }
}

TEST(SplitPath, Cases) {
  const struct {
    const char* Path;
    const char* Dir;
    const char* Name;
    const char* Ext;
  } cases[] = {
      {"C:\\MV\\DISPLAY\\DORBUL1", "C:\\MV\\DISPLAY\\", "DORBUL1", ""},
      {"bul.xyz", "", "bul", ".xyz"},
      {"C:BUL.TXT", "C:", "BUL", ".TXT"},
      {"LONGERNAME.EXTRA", "", "LONGERNA", ".EXT"},
      {"D:\\DIR.X\\FILE", "D:\\DIR.X\\", "FILE", ""},
      {"A.B.C", "", "A", ".B.C"},
      {"", "", "", ""},
      {"C:\\", "C:\\", "", ""},
      {"C:/DISPLAY/X", "C:/DISPLAY/", "X", ""},
      {"C:\\MV/DISPLAY\\DORBUL1.TXT", "C:\\MV/DISPLAY\\", "DORBUL1", ".TXT"},
      {"D:/DIR.X/", "D:/DIR.X/", "", ""},
  };
  for (const auto& c : cases) {
    PathParts parts = SplitPath(ShortText<79>(c.Path));
    EXPECT_EQ(parts.Dir.Str(), c.Dir) << c.Path;
    EXPECT_EQ(parts.Name.Str(), c.Name) << c.Path;
    EXPECT_EQ(parts.Ext.Str(), c.Ext) << c.Path;
  }
}

TEST(SplitPath, KeepsAtMost67OfTheDirectory) {
  std::string path = std::string(70, 'D') + "\\NAME";
  PathParts parts = SplitPath(ShortText<79>(path));
  EXPECT_EQ(parts.Dir.Length, 67);
  EXPECT_EQ(parts.Name.Str(), "NAME");
}

}  // namespace
