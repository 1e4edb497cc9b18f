// The BBS entries the documentation prints, run the way the BBS runs them:
// the guide's node-door32 script (docs/sysop.md) for a telnet caller on a
// socket and a serial caller on a tty (a pty here); the manual's one-line
// --dropfile entry for every DOOR32.SYS comm type (a socket, standard input
// and output, a serial port, local play); and the guide's entry for each
// BBS package, with the drop file and the caller as that package hands
// them over; each played to the end.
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

// How the BBS hands the door its caller.
enum class Hand { Socket, Stdio, Serial, Local };

std::string Door32For(Hand hand) {
  const char* type = hand == Hand::Local ? "0" : hand == Hand::Serial ? "1" : "2";
  const char* handle = hand == Hand::Stdio ? "-1" : hand == Hand::Local ? "0" : "7";
  return Lines({type, handle, "38400", "Example BBS", "12", "Ada Lovelace", "Countess", "50", "45",
                "1", "3"});
}

// Runs a BBS entry (a shell command, the door on the PATH as quorixtg) in a
// fresh node folder that holds the drop file alone, with the caller handed
// over as the BBS does, and plays to the end. The log in shared must then
// hold the start event with `logged`, and the node folder nothing new.
void PlayThroughEntry(std::string command, const std::string& dropName,
                      const std::string& dropBytes, Hand hand, const std::string& logged,
                      const NodeDir& shared, const std::string& path) {
  NodeDir node;  // the BBS's node folder: its drop file and nothing of the door's
  unlink(node.File("QUORIXTG.DAT").c_str());
  node.Write(dropName, dropBytes);
  if (hand == Hand::Local) {
    // Nobody at the terminal: the sysop's keys come from a script.
    node.Write("keys.txt", "expect [y/n]\nsend n\nexpect Enter Answer\nsend q\n");
    command.replace(command.find("quorixtg"), 8,
                    "quorixtg --console=none --clock=virtual --keys=keys.txt");
  }
  int door = -1, caller = -1;
  if (hand != Hand::Local) {
    ASSERT_TRUE(CallerPair(hand != Hand::Serial, caller, door));
  }
  const bool stdio = hand == Hand::Stdio;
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
  if (hand != Hand::Local) {
    Caller player{caller, ""};
    EXPECT_TRUE(player.ReadUntil("[y/n]")) << player.Seen << node.Read(".stderr");
    EXPECT_TRUE(player.Type("n", "Enter Answer")) << player.Seen;
    EXPECT_TRUE(player.Type("q", "Thank you for playing")) << player.Seen;
  }
  EXPECT_EQ(WaitChild(pid, 60), 0) << node.Read(".stderr") << "\n" << command;
  if (caller >= 0) close(caller);
  std::string log = shared.Read("quorixtg.log");
  EXPECT_NE(log.find("start \"Countess\" " + logged), std::string::npos) << log << command;
  EXPECT_NE(log.find("end exit 0: quit"), std::string::npos) << log;
  // The door wrote nothing in the node folder: no door information file,
  // no list, no lock.
  std::set<std::string> left;
  for (const auto& entry : std::filesystem::directory_iterator(node.Path))
    left.insert(entry.path().filename().string());
  for (const std::string& ours :
       {dropName, std::string(".stderr"), std::string(".stdout"), std::string("keys.txt")})
    left.erase(ours);
  EXPECT_TRUE(left.empty()) << *left.begin();
  std::filesystem::remove(shared.File("quorixtg.log"));
}

// The folders of the examples, moved to the test's: the installed question
// file's, the list's and log's, and the door's path.
std::string Moved(std::string line, const std::string& data, const std::string& shared) {
  const std::pair<std::string, std::string> moves[] = {{"/usr/bin/quorixtg", "quorixtg"},
                                                       {"/usr/share/games/quorixtg", data},
                                                       {"/srv/bbs/quorixtg", shared}};
  for (const auto& [from, to] : moves)
    for (size_t p; (p = line.find(from)) != std::string::npos;) line.replace(p, from.size(), to);
  return line;
}

// The manual's one-line entry (man/quorixtg.6, EXAMPLES), as a shell
// command.
std::string OneLineFromManual() {
  std::string man = Slurp(std::string(QX_SOURCE_DIR) + "/man/quorixtg.6");
  size_t at = man.find("quorixtg --dropfile=door32.sys");
  if (at == std::string::npos) return "";
  std::string line = man.substr(at, man.find("\n.Ed", at) - at);
  for (size_t p; (p = line.find("\\e\n")) != std::string::npos;) line.replace(p, 3, " ");
  for (size_t p; (p = line.find("\\e")) != std::string::npos;) line.replace(p, 2, "\\");
  return line;
}

struct Door {
  NodeDir Bin, Data, Shared;
  std::string Path;
  Door() {
    symlink(QX_BINARY, Bin.File("quorixtg").c_str());
    unlink(Shared.File("QUORIXTG.DAT").c_str());
    Path = Bin.Path + ":" + (getenv("PATH") ? getenv("PATH") : "/usr/bin:/bin");
  }
};

TEST(OneLineEntry, TheManualsEntryServesEveryCommType) {
  const struct {
    const char* Name;
    Hand How;
    const char* Logged;  // in the start event
  } cases[] = {
      {"telnet caller on an inherited socket", Hand::Socket, "COM1 socket:7 rate 38400"},
      {"telnet caller the BBS bridges through stdio", Hand::Stdio, "COM1 stdio rate 38400"},
      {"serial caller on the port the BBS left open", Hand::Serial,
       "COM1 tty:/dev/fd/7 rate 38400"},
      {"local play", Hand::Local, "local"},
  };
  Door door;
  const std::string entry = Moved(OneLineFromManual(), door.Data.Path, door.Shared.Path);
  ASSERT_NE(entry.find("--dropfile=door32.sys"), std::string::npos) << entry;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    PlayThroughEntry(entry, "door32.sys", Door32For(c.How), c.How, c.Logged, door.Shared,
                     door.Path);
  }
}

// The guide's door entry for a BBS package (docs/sysop.md, its section):
// the first indented line there that runs the door, without "exec".
std::string GuideEntry(const std::string& package) {
  std::string guide = Slurp(std::string(QX_SOURCE_DIR) + "/docs/sysop.md");
  size_t at = guide.find("\n### " + package + "\n");
  size_t end = guide.find("\n#", at + 1);
  for (size_t line = guide.find("\n    ", at); line < end; line = guide.find("\n    ", line + 1)) {
    std::string text = guide.substr(line + 5, guide.find('\n', line + 1) - line - 5);
    if (text.find("--dropfile=") == std::string::npos) continue;
    return text.rfind("exec ", 0) == 0 ? text.substr(5) : text;
  }
  return "";
}

// ENiGMA½'s entry is a menu block: its cmd and args as one shell command.
std::string EnigmaCommand() {
  std::string guide = Slurp(std::string(QX_SOURCE_DIR) + "/docs/sysop.md");
  size_t at = guide.find("\n### ENiGMA");
  size_t cmd = guide.find("cmd: ", at);
  std::string command = guide.substr(cmd + 5, guide.find('\n', cmd) - cmd - 5);
  size_t args = guide.find("args: [", cmd), close = guide.find(']', args);
  for (size_t q = guide.find('"', args); q < close; q = guide.find('"', q + 1)) {
    size_t endQuote = guide.find('"', q + 1);
    std::string arg = guide.substr(q + 1, endQuote - q - 1);
    for (size_t p; (p = arg.find("\\\\")) != std::string::npos;) arg.replace(p, 2, "\\");
    command += " '" + arg + "'";
    q = endQuote;
  }
  return command;
}

TEST(GuideEntries, EachPackagesEntryRunsTheDoor) {
  const std::string chain =
      "27\nCountess\nAda Lovelace\n\n25\nF\n100\n12/22/26\n80\n25\n50\n0\n0\n"
      "1\n0\n2700\n/wwiv/gfiles/\n/wwiv/data/\n261222.log\nbbs.log\n38400\n0\n"
      "WWIV BBS\nSysop\n64000\n0\n0\n0\n0\n0\n8N1\n";
  const struct {
    const char* Package;
    const char* Variable;  // what the BBS puts in for the drop file
    const char* DropName;
    std::string Drop;
    Hand How;
    const char* Logged;
  } cases[] = {
      {"ENiGMA\u00bd", "{dropFilePath}", "DOOR32.SYS", Door32For(Hand::Stdio), Hand::Stdio,
       "COM1 stdio rate 38400"},
      {"Synchronet", "%f", "door32.sys", Door32For(Hand::Socket), Hand::Socket,
       "COM1 socket:7 rate 38400"},
      {"Mystic", "%P", "door32.sys", Door32For(Hand::Socket), Hand::Socket,
       "COM1 socket:7 rate 38400"},
      {"WWIV", "%C", "chain.txt", chain, Hand::Stdio, "COM1 stdio rate 38400"},
      {"Talisman", "/srv/talisman/temp/$1/door32.sys", "door32.sys", Door32For(Hand::Socket),
       Hand::Socket, "COM1 socket:7 rate 38400"},
  };
  Door door;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Package);
    std::string entry =
        std::string(c.Package) == "ENiGMA\u00bd" ? EnigmaCommand() : GuideEntry(c.Package);
    size_t at = entry.find(c.Variable);
    ASSERT_NE(at, std::string::npos) << entry;
    const std::string variable = c.Variable;
    // Mystic's %P is the node folder with its closing "/", followed by the name.
    entry.replace(at, variable.size(), variable == "%P" ? "./" : c.DropName);
    PlayThroughEntry(Moved(entry, door.Data.Path, door.Shared.Path), c.DropName, c.Drop, c.How,
                     c.Logged, door.Shared, door.Path);
  }
}

}  // namespace
