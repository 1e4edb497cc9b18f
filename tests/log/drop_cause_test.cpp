// Why a remote caller's run ended, as the sysop's log says it: real
// connections that the caller closes or resets, a stdio line's end and its
// SIGHUP; and the start event's caller address.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <functional>
#include <string>

#include "tests/support/child.h"
#include "tests/support/door_file.h"
#include "tests/support/node_dir.h"

namespace {

// Reads fd until text has come, within a bound of real time.
bool ReadUntil(int fd, const std::string& text, int boundMs = 20000) {
  std::string got;
  for (int waited = 0; waited < boundMs; waited += 20) {
    if (got.find(text) != std::string::npos) return true;
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 20) <= 0) continue;
    char buffer[4096];
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n <= 0) return false;
    got.append(buffer, size_t(n));
  }
  return false;
}

// The log's event that starts with word, from its line (after the date,
// the time and the node folder); empty when there is none.
std::string Event(const std::string& log, const std::string& word) {
  size_t at = log.find(" " + word + " ");
  if (at == std::string::npos) return "";
  return log.substr(at + 1, log.find('\n', at) - at - 1);
}

// A connected TCP pair on loopback: the caller's end and the door's.
void TcpPair(int& caller, int& door, std::string& callerAddress) {
  int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(listen(listener, 1), 0);
  getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
  caller = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_EQ(connect(caller, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  door = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
  close(listener);
  ASSERT_GE(door, 0);
  sockaddr_in local{};
  length = sizeof local;
  getsockname(caller, reinterpret_cast<sockaddr*>(&local), &length);
  callerAddress = "127.0.0.1:" + std::to_string(ntohs(local.sin_port));
}

TEST(DropCause, AClosedOrResetConnectionIsNamedAndTheStartGivesTheAddress) {
  const struct {
    const char* Name;
    bool Reset;
    const char* End;
  } cases[] = {
      {"the caller closes", false, "end exit 0: carrier lost: the caller closed the connection"},
      {"the connection is reset", true, "end exit 0: carrier lost: the connection was reset"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    NodeDir node;
    node.Write("MVDOORS.DAT", RemoteDoorFile({.Ansi = "FALSE"}));
    int caller = -1, door = -1;
    std::string address;
    TcpPair(caller, door, address);
    ChildStart start;
    start.Dir = node.Path;
    start.Argv = {QX_BINARY, "--console=none", "--log=door.log", "--com1=socket:3,raw"};
    start.InChild = [door] { dup2(door, 3); };
    pid_t pid = StartChild(start);
    close(door);
    ASSERT_TRUE(ReadUntil(caller, "[y/n]"));
    if (c.Reset) {
      // Unread bytes at the close make the kernel send a reset.
      linger abort{1, 0};
      setsockopt(caller, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
    }
    close(caller);
    EXPECT_EQ(WaitChild(pid, 30), 0);
    const std::string log = node.Read("door.log");
    EXPECT_EQ(Event(log, "start"),
              "start \"JOE CALLER\" COM1 socket:3,raw rate 38400 from " + address);
    EXPECT_EQ(Event(log, "end"), c.End);
  }
}

TEST(DropCause, AStdioLineEndsByItsInputOrByHangupSignal) {
  const struct {
    const char* Name;
    bool Hangup;
    const char* End;
  } cases[] = {
      {"standard input ends", false, "end exit 0: carrier lost: standard input ended"},
      {"SIGHUP", true, "end exit 0: carrier lost: SIGHUP on the stdio line"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    NodeDir node;
    node.Write("MVDOORS.DAT", RemoteDoorFile({.Ansi = "FALSE"}));
    int in[2], out[2];
    ASSERT_EQ(pipe2(in, O_CLOEXEC), 0);
    ASSERT_EQ(pipe2(out, O_CLOEXEC), 0);
    ChildStart start;
    start.Dir = node.Path;
    start.Argv = {QX_BINARY, "--console=none", "--log=door.log", "--com1=stdio"};
    start.In = in[0];
    start.Out = out[1];
    pid_t pid = StartChild(start);
    close(in[0]);
    close(out[1]);
    ASSERT_TRUE(ReadUntil(out[0], "[y/n]"));
    if (c.Hangup) {
      kill(pid, SIGHUP);
    } else {
      close(in[1]);
    }
    EXPECT_EQ(WaitChild(pid, 30), 0);
    if (c.Hangup) close(in[1]);
    close(out[0]);
    EXPECT_EQ(Event(node.Read("door.log"), "end"), c.End);
  }
}

}  // namespace
