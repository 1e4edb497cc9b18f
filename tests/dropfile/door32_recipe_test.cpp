// The BBS entries the documentation prints, run the way the BBS runs them:
// the guide's node-door32 script (docs/sysop.md) for a telnet caller on a
// socket and a serial caller on a tty (a pty here); and the manual's
// one-line --dropfile entry for every DOOR32.SYS comm type (a socket,
// standard input and output, a serial port, local play), each played to
// the end.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <set>
#include <string>

#include "tests/support/child.h"
#include "tests/support/files.h"
#include "tests/support/node_dir.h"

namespace {

constexpr int CallerDescriptor = 7;

// The script as the guide prints it, with its log in the node directory.
std::string RecipeFromGuide(const std::string& logPath) {
  std::string guide = Slurp(std::string(QX_SOURCE_DIR) + "/docs/sysop.md");
  size_t at = guide.find("    #!/bin/sh\n    # /opt/quorixtg/node-door32");
  if (at == std::string::npos) return "";
  std::string script;
  for (size_t line = at; line < guide.size() && guide.compare(line, 4, "    ") == 0;) {
    size_t end = guide.find('\n', line);
    script += guide.substr(line + 4, end - line - 4) + "\n";
    line = end + 1;
  }
  for (size_t p; (p = script.find("/srv/bbs/quorixtg.log")) != std::string::npos;)
    script.replace(p, 21, logPath);
  return script;
}

std::string Lines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

// The caller's side: reads what the door sends, types at its prompts.
struct Caller {
  int Fd;
  std::string Seen;
  bool ReadUntil(const std::string& text, int boundSeconds = 30) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(boundSeconds);
    while (Seen.find(text) == std::string::npos) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      pollfd p{Fd, POLLIN, 0};
      if (poll(&p, 1, 50) <= 0) continue;
      char buffer[4096];
      ssize_t got = read(Fd, buffer, sizeof buffer);
      if (got <= 0) return Seen.find(text) != std::string::npos;
      Seen.append(buffer, static_cast<size_t>(got));
    }
    return true;
  }
  // Keys typed before the door has dropped what came ahead are lost, so
  // the key is typed again until the next prompt shows.
  bool Type(const std::string& key, const std::string& next) {
    for (int tries = 0; tries < 100; ++tries) {
      if (write(Fd, key.data(), key.size()) < 0) return false;
      if (ReadUntil(next, 1)) return true;
    }
    return false;
  }
};

// The caller's end and the door's: a socket pair for a telnet caller, a
// pty for a serial one.
bool CallerPair(bool socket, int& caller, int& door) {
  if (socket) {
    int pair[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) return false;
    caller = pair[0];
    door = pair[1];
    return true;
  }
  caller = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (caller < 0 || grantpt(caller) != 0 || unlockpt(caller) != 0) return false;
  door = open(ptsname(caller), O_RDWR | O_NOCTTY | O_CLOEXEC);
  return door >= 0;
}

struct RecipeCase {
  const char* Name;
  bool Socket;
  const char* LoggedLine;  // the line the start event names
  const char* Frame;       // how the banner's frame reaches the caller
};

TEST(Door32Recipe, RunsForSocketAndSerialCallers) {
  const RecipeCase cases[] = {
      {"telnet caller on a socket", true, "COM1 socket:7,utf8", "\u2554\u2550\u2550"},
      {"serial caller on a tty", false, "COM1 tty:/dev/fd/7", "\xc9\xcd\xcd"},
  };
  // The programs as the guide installs them, on the PATH.
  NodeDir bin;
  symlink(QX_BINARY, bin.File("quorixtg").c_str());
  symlink(QX_DROPFILE_TOOL, bin.File("quorixtg-dropfile").c_str());
  for (const RecipeCase& c : cases) {
    SCOPED_TRACE(c.Name);
    NodeDir node;
    std::string recipe = RecipeFromGuide(node.File("quorixtg.log"));
    ASSERT_NE(recipe.find("quorixtg-dropfile --line DOOR32.SYS"), std::string::npos) << recipe;
    node.Write("node-door32", recipe);
    // A BBS of today writes the name in UTF-8.
    node.Write("DOOR32.SYS",
               Lines({c.Socket ? "2" : "1", std::to_string(CallerDescriptor), "38400",
                      "Example BBS", "12", "Jos\xc3\xa9 Caller", "", "50", "45", "1", "3"}));
    int door = -1, caller = -1;
    ASSERT_TRUE(CallerPair(c.Socket, caller, door));
    std::string path = bin.Path + ":" + (getenv("PATH") ? getenv("PATH") : "/usr/bin:/bin");
    ChildStart start;
    start.Dir = node.Path;
    start.Argv = {"/bin/sh", "node-door32"};
    start.ErrFile = ".stderr";
    start.InChild = [door, &path] {
      dup2(door, CallerDescriptor);  // inherited: dup2 clears close-on-exec
      setenv("PATH", path.c_str(), 1);
    };
    pid_t pid = StartChild(start);
    close(door);
    Caller player{caller, ""};
    EXPECT_TRUE(player.ReadUntil("[y/n]")) << player.Seen;
    EXPECT_TRUE(player.Type("n", "Enter Answer")) << player.Seen;
    EXPECT_TRUE(player.Type("q", "Thank you for playing")) << player.Seen;
    EXPECT_EQ(WaitChild(pid, 60), 0) << node.Read(".stderr");
    close(caller);
    EXPECT_NE(player.Seen.find(c.Frame), std::string::npos) << player.Seen.substr(0, 400);
    EXPECT_EQ(node.Read("MVDOORS.DAT").find("Jos\x82 Caller\r\n"), 3u) << "line 2, in CP437";
    std::string log = node.Read("quorixtg.log");
    EXPECT_NE(log.find(std::string("start \"Jos\u00e9 Caller\" ") + c.LoggedLine + " rate 38400"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("end exit 0: quit"), std::string::npos) << log;
  }
}

// The manual's one-line entry (man/quorixtg.6, EXAMPLES), as a shell
// command, with its folders moved to the test's.
std::string OneLineFromManual(const std::string& data, const std::string& shared) {
  std::string man = Slurp(std::string(QX_SOURCE_DIR) + "/man/quorixtg.6");
  size_t at = man.find("quorixtg --dropfile=door32.sys");
  if (at == std::string::npos) return "";
  std::string line = man.substr(at, man.find("\n.Ed", at) - at);
  for (size_t p; (p = line.find("\\e\n")) != std::string::npos;) line.replace(p, 3, " ");
  for (size_t p; (p = line.find("\\e")) != std::string::npos;) line.replace(p, 2, "\\");
  for (size_t p; (p = line.find("/usr/share/games/quorixtg")) != std::string::npos;)
    line.replace(p, 25, data);
  for (size_t p; (p = line.find("/srv/bbs/quorixtg")) != std::string::npos;)
    line.replace(p, 17, shared);
  return line;
}

struct CommTypeCase {
  const char* Name;
  const char* CommType;
  const char* Handle;
  const char* LoggedLine;  // in the start event; empty for local play
};

TEST(OneLineEntry, TheManualsEntryServesEveryCommType) {
  const CommTypeCase cases[] = {
      {"telnet caller on an inherited socket", "2", "7", "COM1 socket:7 rate 38400"},
      {"telnet caller the BBS bridges through stdio", "2", "-1", "COM1 stdio rate 38400"},
      {"serial caller on the port the BBS left open", "1", "7", "COM1 tty:/dev/fd/7 rate 38400"},
      {"local play", "0", "0", "local"},
  };
  NodeDir bin, data, shared;
  symlink(QX_BINARY, bin.File("quorixtg").c_str());
  unlink(shared.File("QUORIXTG.DAT").c_str());
  const std::string entry = OneLineFromManual(data.Path, shared.Path);
  ASSERT_NE(entry.find("--dropfile=door32.sys"), std::string::npos) << entry;
  std::string path = bin.Path + ":" + (getenv("PATH") ? getenv("PATH") : "/usr/bin:/bin");
  for (const CommTypeCase& c : cases) {
    SCOPED_TRACE(c.Name);
    NodeDir node;  // the BBS's node folder: its drop file and nothing of the door's
    unlink(node.File("QUORIXTG.DAT").c_str());
    node.Write("door32.sys", Lines({c.CommType, c.Handle, "38400", "Example BBS", "12",
                                    "Ada Lovelace", "Countess", "50", "45", "1", "3"}));
    std::string command = entry;
    bool local = std::string(c.CommType) == "0";
    if (local) {
      // Nobody at the terminal: the sysop's keys come from a script.
      node.Write("keys.txt", "expect [y/n]\nsend n\nexpect Enter Answer\nsend q\n");
      command.replace(0, 8, "quorixtg --console=none --clock=virtual --keys=keys.txt");
    }
    int door = -1, caller = -1;
    if (!local) {
      ASSERT_TRUE(CallerPair(std::string(c.CommType) == "2", caller, door));
    }
    const bool stdio = std::string(c.Handle) == "-1";
    ChildStart start;
    start.Dir = node.Path;
    start.Argv = {"/bin/sh", "-c", command};
    start.ErrFile = ".stderr";
    if (!stdio) start.OutFile = ".stdout";
    start.InChild = [door, stdio, &path] {
      if (door >= 0) dup2(door, stdio ? STDIN_FILENO : CallerDescriptor);
      if (stdio) dup2(door, STDOUT_FILENO);
      setenv("PATH", path.c_str(), 1);
    };
    pid_t pid = StartChild(start);
    if (door >= 0) close(door);
    if (!local) {
      Caller player{caller, ""};
      EXPECT_TRUE(player.ReadUntil("[y/n]")) << player.Seen << node.Read(".stderr");
      EXPECT_TRUE(player.Type("n", "Enter Answer")) << player.Seen;
      EXPECT_TRUE(player.Type("q", "Thank you for playing")) << player.Seen;
    }
    EXPECT_EQ(WaitChild(pid, 60), 0) << node.Read(".stderr") << "\n" << command;
    if (caller >= 0) close(caller);
    std::string log = shared.Read("quorixtg.log");
    EXPECT_NE(log.find(std::string("start \"Countess\" ") + c.LoggedLine), std::string::npos)
        << log;
    EXPECT_NE(log.find("end exit 0: quit"), std::string::npos) << log;
    // The door wrote nothing in the node folder: no door information file,
    // no list, no lock.
    std::set<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(node.Path))
      left.insert(entry.path().filename().string());
    for (const char* ours : {"door32.sys", ".stderr", ".stdout", "keys.txt"}) left.erase(ours);
    EXPECT_TRUE(left.empty()) << *left.begin();
    std::filesystem::remove(shared.File("quorixtg.log"));
  }
}

}  // namespace
