// The machine options: what ends them, what each accepts, what is refused.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <set>
#include <sstream>

#include "platform/host/machine_options.h"

namespace {

struct OptionCase {
  const char* Name;
  std::vector<std::string> Args;
  bool Ok;
  const char* ErrorHas;  // a part of the one error line
  std::vector<std::string> DoorParameters;
};

const OptionCase OptionCases[] = {
    {"nothing", {}, true, "", {}},
    {"door parameters only", {"/L"}, true, "", {"/L"}},
    {"lone -- ends the options",
     {"--seed=1", "--", "--seed=2", "/L"},
     true,
     "",
     {"--seed=2", "/L"}},
    {"-- as the first argument", {"--", "--help"}, true, "", {"--help"}},
    {"a single dash is the door's", {"-x", "--seed=1"}, true, "", {"-x", "--seed=1"}},
    {"slash parameters are the door's",
     {"--seed=1", "/P", "C:\\BBS\\TOP"},
     true,
     "",
     {"/P", "C:\\BBS\\TOP"}},
    {"empty argument ends the options", {"", "--seed=1"}, true, "", {"", "--seed=1"}},
    {"a second -- is the door's", {"--", "--"}, true, "", {"--"}},
    {"unknown option", {"--colour=x"}, false, "unknown option --colour=x; see --help", {}},
    {"unknown option after good ones",
     {"--seed=1", "--bogus", "/L"},
     false,
     "unknown option --bogus",
     {}},
    {"triple dash", {"---seed=1"}, false, "unknown option ---seed=1", {}},
    {"option after the door's is not read", {"/L", "--bogus"}, true, "", {"/L", "--bogus"}},
    {"console tty", {"--console=tty"}, true, "", {}},
    {"console bad", {"--console=vga"}, false, "--console=vga", {}},
    {"console without value", {"--console"}, false, "--console", {}},
    {"console twice", {"--console=none", "--console=none"}, false, "twice", {}},
    {"screen empty", {"--screen="}, false, "--screen=", {}},
    {"keys empty", {"--keys="}, false, "--keys=", {}},
    {"log twice", {"--log=a.log", "--log=b.log"}, false, "twice", {}},
    {"data empty", {"--data="}, false, "--data=", {}},
    {"drop file, name and encoding",
     {"--dropfile=door32.sys", "--name=real", "--encoding=utf8"},
     true,
     "",
     {}},
    {"name without a drop file", {"--name=real"}, false, "--name needs --dropfile", {}},
    {"encoding without a drop file", {"--encoding=utf8"}, false, "--encoding needs --dropfile", {}},
    {"name neither alias nor real", {"--dropfile=d", "--name=handle"}, false, "alias or real", {}},
    {"encoding unknown", {"--dropfile=d", "--encoding=latin1"}, false, "cp437 or utf8", {}},
    {"questions twice", {"--questions=a.dat", "--questions=b.dat"}, false, "twice", {}},
    {"drive good", {"--drive=c:/tmp"}, true, "", {}},
    {"drive without path", {"--drive=C:"}, false, "--drive=C:", {}},
    {"drive without colon", {"--drive=C/tmp"}, false, "--drive=C/tmp", {}},
    {"drive bad letter", {"--drive=1:/tmp"}, false, "--drive=1:/tmp", {}},
    {"drive mapped twice", {"--drive=C:/a", "--drive=c:/b"}, false, "drive mapped twice", {}},
    {"two drives", {"--drive=C:/a", "--drive=D:/b"}, true, "", {}},
    {"clock virtual", {"--clock=virtual"}, true, "", {}},
    {"clock with time", {"--clock=virtual@23:59:59"}, true, "", {}},
    {"clock hour 24", {"--clock=virtual@24:00:00"}, false, "--clock=virtual@24:00:00", {}},
    {"clock one-digit hour", {"--clock=virtual@9:00:00"}, false, "--clock", {}},
    {"clock empty time", {"--clock=virtual@"}, false, "--clock", {}},
    {"clock real", {"--clock=real"}, false, "--clock=real", {}},
    {"clock trailing text", {"--clock=virtualx"}, false, "--clock", {}},
    {"date with virtual clock", {"--clock=virtual", "--date=2024-02-29"}, true, "", {}},
    {"date alone", {"--date=2024-02-29"}, false, "--date needs --clock=virtual", {}},
    {"date not a leap year", {"--clock=virtual", "--date=2023-02-29"}, false, "--date", {}},
    {"date month 13", {"--clock=virtual", "--date=2024-13-01"}, false, "--date", {}},
    {"date before DOS", {"--clock=virtual", "--date=1979-12-31"}, false, "--date", {}},
    {"date bad shape", {"--clock=virtual", "--date=2024-1-01"}, false, "--date", {}},
    {"seed highest", {"--seed=4294967295"}, true, "", {}},
    {"seed too large", {"--seed=4294967296"}, false, "--seed=4294967296", {}},
    {"seed negative", {"--seed=-1"}, false, "--seed=-1", {}},
    {"seed empty", {"--seed="}, false, "--seed=", {}},
    {"seed twice", {"--seed=1", "--seed=1"}, false, "twice", {}},
    {"dos version 3", {"--dos-version=3"}, true, "", {}},
    {"dos version 0", {"--dos-version=0"}, false, "--dos-version=0", {}},
    {"heap zero", {"--heap=0"}, true, "", {}},
    {"heap beyond 640K", {"--heap=655361"}, false, "--heap=655361", {}},
    {"heap with suffix", {"--heap=64k"}, false, "--heap=64k", {}},
    {"adapter mono", {"--adapter=mono"}, true, "", {}},
    {"adapter colour spelling", {"--adapter=colour"}, false, "--adapter=colour", {}},
    {"ask name", {"--ask-name"}, true, "", {}},
    {"ask name with seconds", {"--ask-name=90"}, true, "", {}},
    {"ask name zero", {"--ask-name=0"}, false, "--ask-name=0 (clock seconds above 0", {}},
    {"ask name above an hour", {"--ask-name=3601"}, false, "at most 3600", {}},
    {"ask name twice", {"--ask-name", "--ask-name=5"}, false, "twice", {}},
    {"script timeout", {"--script-timeout=2.5"}, true, "", {}},
    {"script timeout zero", {"--script-timeout=0"}, false, "--script-timeout=0", {}},
    {"script timeout text", {"--script-timeout=1e3"}, false, "--script-timeout=1e3", {}},
    {"help", {"--help"}, true, "", {}},
    {"help with value", {"--help=1"}, false, "--help=1", {}},
    {"version", {"--version"}, true, "", {}},
    {"com stdio", {"--com1=stdio"}, true, "", {}},
    {"com empty", {"--com2="}, false, "--com2=", {}},
    {"com bad line", {"--com1=nonsense"}, false, "--com1=nonsense", {}},
    {"com5", {"--com5=stdio"}, false, "unknown option --com5=stdio", {}},
    {"com twice", {"--com1=stdio", "--com1=stdio"}, false, "twice", {}},
    {"two stdio lines", {"--com1=stdio", "--com2=stdio"}, false, "stdio", {}},
    {"stdio with console tty", {"--com1=stdio", "--console=tty"}, false, "--console=tty", {}},
};

TEST(MachineOptions, TableOfCases) {
  for (const OptionCase& c : OptionCases) {
    SCOPED_TRACE(c.Name);
    MachineOptions o;
    std::string error;
    bool ok = ParseMachineOptions(c.Args, o, error);
    EXPECT_EQ(ok, c.Ok) << error;
    if (ok) {
      EXPECT_EQ(o.DoorParameters, c.DoorParameters);
    } else {
      EXPECT_NE(error.find(c.ErrorHas), std::string::npos) << error;
      EXPECT_EQ(error.rfind("quorixtg: ", 0), 0u) << error;
      EXPECT_EQ(error.find('\n'), std::string::npos) << error;
    }
  }
}

TEST(MachineOptions, ValuesReachTheStruct) {
  MachineOptions o;
  std::string error;
  ASSERT_TRUE(ParseMachineOptions(
      {"--com2=stdio", "--console=none", "--screen=s.txt", "--keys=k.txt", "--drive=d:/srv/bbs",
       "--clock=virtual@10:20:30", "--date=2026-12-22", "--seed=7", "--dos-version=2",
       "--heap=4096", "--adapter=mono", "--script-timeout=30", "--data=/usr/share/games/quorixtg",
       "--questions=science.dat", "--ask-name=45", "/L", "--x"},
      o, error))
      << error;
  EXPECT_EQ(o.ComLines[1], "stdio");
  EXPECT_TRUE(o.ComLines[0].empty());
  EXPECT_EQ(o.Console, ConsoleChoice::None);
  EXPECT_EQ(o.ScreenFile, "s.txt");
  EXPECT_EQ(o.KeysFile, "k.txt");
  ASSERT_EQ(o.Drives.size(), 1u);
  EXPECT_EQ(o.Drives[0].Letter, 'D');
  EXPECT_EQ(o.Drives[0].HostPath, "/srv/bbs");
  EXPECT_TRUE(o.VirtualClock);
  EXPECT_EQ(o.StartSecondOfDay, 10 * 3600 + 20 * 60 + 30);
  EXPECT_EQ(o.Year * 10000 + o.Month * 100 + o.Day, 20261222);
  EXPECT_TRUE(o.SeedGiven);
  EXPECT_EQ(o.Seed, 7u);
  EXPECT_EQ(o.DosVersion, 2);
  EXPECT_EQ(o.HeapBytes, 4096u);
  EXPECT_FALSE(o.ColourAdapter);
  EXPECT_DOUBLE_EQ(o.ScriptTimeoutSeconds, 30);
  EXPECT_EQ(o.DataDirectory, "/usr/share/games/quorixtg");
  EXPECT_EQ(o.QuestionFile, "science.dat");
  EXPECT_DOUBLE_EQ(o.AskNameSeconds, 45);
  EXPECT_EQ(o.DoorParameters, (std::vector<std::string>{"/L", "--x"}));
}

TEST(MachineOptions, ArgumentsOfAnyLengthGiveOneShortLine) {
  std::string huge = "--" + std::string(1 << 20, 'x');
  std::string hugeValue = "--seed=" + std::string(1 << 20, '9');
  for (const std::string& arg :
       {huge, hugeValue, std::string("--com1=") + std::string(1 << 20, 'l')}) {
    MachineOptions o;
    std::string error;
    EXPECT_FALSE(ParseMachineOptions({arg}, o, error));
    EXPECT_LT(error.size(), 400u);
  }
  // A long door parameter is the door's business and passes as it is.
  MachineOptions o;
  std::string error;
  ASSERT_TRUE(ParseMachineOptions({"/P" + std::string(100000, 'p')}, o, error));
  EXPECT_EQ(o.DoorParameters[0].size(), 100002u);
}

TEST(MachineOptions, HelpAndVersionTexts) {
  EXPECT_EQ(MachineVersionText().rfind("quorixtg 1.0\n", 0), 0u);
  std::string usage = MachineUsageText();
  for (const char* option :
       {"--com1", "--console", "--screen", "--keys", "--drive", "--clock", "--date", "--seed",
        "--dos-version", "--heap", "--adapter", "--script-timeout", "--help", "--version"}) {
    EXPECT_NE(usage.find(option), std::string::npos) << option;
  }
}

// The options named on the lines of text that start with start, as typed
// ("--seed"); "--com1 .. --com4" names the four.
std::set<std::string> OptionsListed(const std::string& text, const std::string& start,
                                    const std::regex& name) {
  std::set<std::string> names;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind(start, 0) != 0) continue;
    std::string cell = line.substr(0, line.find(" | "));  // a table's first column
    for (std::sregex_iterator m(cell.begin(), cell.end(), name), end; m != end; ++m) {
      names.insert("--" + (*m)[1].str());
    }
  }
  if (names.count("--com1") && names.count("--com4")) names.insert({"--com2", "--com3"});
  return names;
}

std::string SourceFile(const std::string& path) {
  std::ifstream in(std::string(QX_SOURCE_DIR) + "/" + path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// --help, the README's table and the man page name the options the parser
// takes, no more and no fewer.
TEST(MachineOptions, HelpReadmeAndManPageListEveryOption) {
  const std::vector<std::string> names = MachineOptionNames();
  const std::set<std::string> parsed(names.begin(), names.end());
  EXPECT_EQ(parsed.size(), names.size());
  const std::regex plain("--([a-z][a-z0-9-]*)");
  EXPECT_EQ(OptionsListed(MachineUsageText(), "  --", plain), parsed);
  const std::string readme = SourceFile("README.md");
  ASSERT_NE(readme.find("| option | meaning |"), std::string::npos);
  EXPECT_EQ(OptionsListed(readme, "| `--", plain), parsed);
  EXPECT_EQ(OptionsListed(SourceFile("man/quorixtg.6"), ".It Fl \\-",
                          std::regex("\\\\-([a-z][a-z0-9-]*)")),
            parsed);
  for (const std::string& option : names) {
    MachineOptions o;
    std::string error;
    ParseMachineOptions({option + "=x"}, o, error);
    EXPECT_EQ(error.find("unknown option"), std::string::npos) << option;
  }
}

}  // namespace
