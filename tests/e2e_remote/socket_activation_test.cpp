// The door hosted alone on a telnet port as the systemd recipe does it: a
// socket with Accept=yes hands each connection, as fd 3, to the node script
// as installed (systemd-socket-activate -a stands in for systemd), which
// asks the caller's name and plays it in a node folder of its own, with the
// one installed question file.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <thread>

#include "tests/e2e_remote/remote_caller.h"

namespace {

// The program's path on PATH, or empty.
std::string OnPath(const std::string& program) {
  std::istringstream dirs(std::getenv("PATH") ? std::getenv("PATH") : "");
  std::string dir;
  while (std::getline(dirs, dir, ':')) {
    const std::string path = dir + "/" + program;
    if (!dir.empty() && access(path.c_str(), X_OK) == 0) return path;
  }
  return "";
}

std::vector<std::string> Nodes(const std::string& dir) {
  std::vector<std::string> nodes;
  for (const auto& entry : std::filesystem::directory_iterator(dir))
    nodes.push_back(entry.path().string());
  return nodes;
}

// Waits (bounded, real time: the doors are other processes) until the
// folder has that many entries.
bool WaitNodes(const std::string& dir, size_t count, int boundSeconds = 30) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(boundSeconds);
  while (std::chrono::steady_clock::now() < deadline) {
    if (Nodes(dir).size() == count) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

// The recipe installed at a prefix of its own, so the script names the
// door and the question file there, answering a port as systemd would;
// the node folders go in TMPDIR (the service's private /tmp).
struct InstalledRecipe {
  NodeDir Home;  // the recipe's QUORIXTG_HOME
  int Port = 0;
  pid_t Socket = -1;
  // An empty string when it is answering, else why not.
  std::string Start(const std::vector<std::string>& environment = {}) {
    const std::string activate = OnPath("systemd-socket-activate");
    if (activate.empty()) return "skip";
    std::filesystem::remove(Home.File("QUORIXTG.DAT"));
    std::filesystem::create_directory(Home.File("nodes"));
    const std::string prefix = Home.File("prefix");
    if (std::system((std::string(QX_CMAKE) + " --install " + QX_BINARY_DIR + " --prefix " + prefix +
                     " >" + Home.File("install.txt") + " 2>&1")
                        .c_str()) != 0) {
      return Home.Read("install.txt");
    }
    Port = FreeTcpPort();
    std::vector<std::string> argv = {activate,
                                     "-l",
                                     "127.0.0.1:" + std::to_string(Port),
                                     "-a",
                                     "-E",
                                     "PATH=/usr/bin:/bin",
                                     "-E",
                                     "QUORIXTG_HOME=" + Home.Path,
                                     "-E",
                                     "TMPDIR=" + Home.File("nodes")};
    for (const std::string& setting : environment) {
      argv.push_back("-E");
      argv.push_back(setting);
    }
    argv.push_back(prefix + "/libexec/quorixtg/quorixtg-telnet-node");
    Socket = StartProgram(Home, argv);
    if (!WaitListening(Port, [&] { return !ProcessRunning(Socket); })) {
      return "not listening: " + Home.Read(".stderr");
    }
    return "";
  }
  ~InstalledRecipe() {
    if (Socket < 0) return;
    kill(Socket, SIGTERM);
    WaitDoor(Socket);
  }
};

constexpr const char* NoActivate =
    "systemd-socket-activate is not on PATH (Debian's systemd package has it; CI installs it)";

TEST(SocketActivation, EachTelnetCallerPlaysInANodeFolderOfItsOwn) {
  InstalledRecipe recipe;
  const std::string failed = recipe.Start();
  if (failed == "skip") GTEST_SKIP() << NoActivate;
  ASSERT_EQ(failed, "");
  const NodeDir& home = recipe.Home;
  {
    // Both call at once: two doors that start together find no list, and
    // each must still show one and ask the colour question.
    TcpCaller first(recipe.Port), second(recipe.Port);
    ASSERT_TRUE(first.Connected() && second.Connected());
    ASSERT_TRUE(first.ReadUntil("What is your name? ")) << first.Seen << home.Read(".stderr");
    ASSERT_TRUE(second.ReadUntil("What is your name? ")) << second.Seen << home.Read(".stderr");
    first.Send("Ada One\r");
    second.Send("Bo Two\r");
    ASSERT_TRUE(first.ReadUntil("[y/n]")) << first.Seen << home.Read(".stderr");
    ASSERT_TRUE(second.ReadUntil("[y/n]")) << second.Seen << home.Read(".stderr");
    // Two doors at once, each in its own folder with its own door file.
    const std::vector<std::string> nodes = Nodes(home.File("nodes"));
    ASSERT_EQ(nodes.size(), 2u);
    for (const std::string& node : nodes) {
      EXPECT_TRUE(std::filesystem::exists(node + "/MVDOORS.DAT")) << node;
      EXPECT_FALSE(std::filesystem::exists(node + "/QUORIXTG.DAT")) << node;  // --data's serves
    }
    // The first plays to the end; the second hangs up.
    ASSERT_TRUE(first.Type("n", "Enter Answer")) << first.Seen;
    ASSERT_TRUE(first.Type("q", "Returning to MORVANE.  Please stand by...")) << first.Seen;
    EXPECT_TRUE(first.ReadToEnd()) << "the connection stayed open after the door ended";
    second.Close();
  }
  // Each door's folder goes with it; the list and the log are shared.
  EXPECT_TRUE(WaitNodes(home.File("nodes"), 0)) << Nodes(home.File("nodes")).size();
  EXPECT_TRUE(home.Exists("TOPTEN.BBS"));
  const std::string log = home.Read("quorixtg.log");
  EXPECT_NE(log.find("start \"Ada One\" COM1 socket:3,utf8"), std::string::npos) << log;
  EXPECT_NE(log.find("start \"Bo Two\" COM1 socket:3,utf8"), std::string::npos) << log;
  EXPECT_NE(log.find("end exit 0: quit"), std::string::npos) << log;
  EXPECT_NE(log.find("end exit 0: carrier lost"), std::string::npos) << log;
}

// Debian's telnet client in a real terminal: the name prompt echoes what is
// typed, takes a backspace back on the caller's screen, and passes the
// caller's UTF-8 letters as the door's own.
TEST(SocketActivation, ATelnetCallerTypesANameAndPlaysUnderIt) {
  InstalledRecipe recipe;
  const std::string failed = recipe.Start();
  if (failed == "skip") GTEST_SKIP() << NoActivate;
  ASSERT_EQ(failed, "");
  Tmux caller("telnet 127.0.0.1 " + std::to_string(recipe.Port) + "; sleep 30", recipe.Home.Path);
  ASSERT_TRUE(caller.WaitFor("What is your name?")) << caller.Capture();
  caller.SendKeys({"Jxx", "BSpace", "BSpace", "os\u00e9 Caller"});
  ASSERT_TRUE(caller.WaitFor("What is your name? Jos\u00e9 Caller", 10)) << caller.Capture();
  caller.SendKeys({"Enter"});
  ASSERT_TRUE(caller.WaitFor("[y/n]")) << caller.Capture();
  caller.SendKeys({"n"});
  ASSERT_TRUE(caller.WaitFor("Enter Answer")) << caller.Capture();
  caller.SendKeys({"q"});
  ASSERT_TRUE(caller.WaitFor("Connection closed by foreign host.")) << caller.Capture();
  const std::string log = recipe.Home.Read("quorixtg.log");
  EXPECT_NE(log.find("start \"Jos\u00e9 Caller\" COM1 socket:3,utf8"), std::string::npos) << log;
}

// QUORIXTG_ASK_NAME=off: the caller plays as the node script's guest.
TEST(SocketActivation, WithTheNamePromptOffTheCallerIsTheGuest) {
  InstalledRecipe recipe;
  const std::string failed = recipe.Start({"QUORIXTG_ASK_NAME=off"});
  if (failed == "skip") GTEST_SKIP() << NoActivate;
  ASSERT_EQ(failed, "");
  TcpCaller caller(recipe.Port);
  ASSERT_TRUE(caller.ReadUntil("[y/n]")) << caller.Seen << recipe.Home.Read(".stderr");
  EXPECT_EQ(caller.Seen.find("What is your name?"), std::string::npos);
  caller.Close();
  EXPECT_TRUE(WaitNodes(recipe.Home.File("nodes"), 0));
  const std::string log = recipe.Home.Read("quorixtg.log");
  EXPECT_NE(log.find("start \"Telnet Guest\" COM1"), std::string::npos) << log;
}

}  // namespace
