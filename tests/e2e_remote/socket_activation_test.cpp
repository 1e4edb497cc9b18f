// The door hosted alone on a telnet port as the systemd recipe does it: a
// socket with Accept=yes hands each connection, as fd 3, to the node script
// as installed (systemd-socket-activate -a stands in for systemd), which
// plays it in a node folder of its own, with the one installed question file.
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

TEST(SocketActivation, EachTelnetCallerPlaysInANodeFolderOfItsOwn) {
  const std::string activate = OnPath("systemd-socket-activate");
  if (activate.empty()) {
    GTEST_SKIP() << "systemd-socket-activate is not on PATH (Debian's systemd package has it;"
                    " CI installs it)";
  }
  NodeDir home;  // the recipe's QUORIXTG_HOME
  std::filesystem::remove(home.File("QUORIXTG.DAT"));
  std::filesystem::create_directory(home.File("nodes"));
  // Installed at a prefix of its own, so the script names the door and the
  // question file there; the node folders go in TMPDIR (the service's
  // private /tmp).
  const std::string prefix = home.File("prefix");
  ASSERT_EQ(std::system((std::string(QX_CMAKE) + " --install " + QX_BINARY_DIR + " --prefix " +
                         prefix + " >" + home.File("install.txt") + " 2>&1")
                            .c_str()),
            0)
      << home.Read("install.txt");
  const int port = FreeTcpPort();
  ASSERT_GT(port, 0);
  const pid_t socket = StartProgram(
      home, {activate, "-l", "127.0.0.1:" + std::to_string(port), "-a", "-E", "PATH=/usr/bin:/bin",
             "-E", "QUORIXTG_HOME=" + home.Path, "-E", "TMPDIR=" + home.File("nodes"),
             prefix + "/libexec/quorixtg/quorixtg-telnet-node"});
  ASSERT_TRUE(WaitListening(port, [&] { return !ProcessRunning(socket); })) << home.Read(".stderr");

  {
    // Both call at once: two doors that start together find no list, and
    // each must still show one and ask the colour question.
    TcpCaller first(port), second(port);
    ASSERT_TRUE(first.Connected() && second.Connected());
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
  EXPECT_NE(log.find("start \"Telnet Guest\" COM1 socket:3,utf8"), std::string::npos) << log;
  EXPECT_NE(log.find("end exit 0: quit"), std::string::npos) << log;
  EXPECT_NE(log.find("end exit 0: carrier lost"), std::string::npos) << log;

  kill(socket, SIGTERM);
  WaitDoor(socket);
}

}  // namespace
