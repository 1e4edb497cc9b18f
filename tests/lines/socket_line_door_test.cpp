// The real binary on a socket line: the caller sees the game and, when the
// door hangs up, the end of the connection, but never the modem's escape
// or command; a caller who goes away ends the door.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "tests/support/child.h"
#include "tests/support/node_dir.h"

namespace {

struct Node : NodeDir {
  Node() {
    // A remote caller at 2400 baud on COM1, 30 minutes, no colour.
    Write("MVDOORS.DAT",
          "0\r\nJohn Caller\r\n\r\n\r\n2400\r\n1\r\n\r\n\r\n\r\nFALSE\r\n50\r\n\r\n\r\n30\r\n"
          "\r\n\r\n\r\n\r\nFALSE\r\n2400\r\n");
  }
};

struct Call {
  std::string Seen;    // everything the caller received
  bool Ended = false;  // the door closed the connection
  int ExitCode = -1;
};

// Runs the door with the near end of a socketpair as COM1; the test is the
// caller. hangUpAfter: the caller leaves once it has seen that text.
Call RunDoorWithCaller(const Node& node, const std::string& flags, const std::string& hangUpAfter) {
  Call call;
  int fds[2];
  if (socketpair(AF_UNIX, SOCK_STREAM, 0, fds) != 0) return call;
  ChildStart start;
  start.Dir = node.Path;
  start.Argv = {
      QX_BINARY,           "--console=none", "--clock=virtual@10:00:00",
      "--date=2026-12-22", "--seed=3",       "--com1=socket:" + std::to_string(fds[0]) + flags};
  start.Err = KeepFd;
  start.InChild = [&fds] { close(fds[1]); };
  pid_t pid = StartChild(start);
  close(fds[0]);
  char buffer[4096];
  // A bound on real time, so that a hang fails instead of waiting forever.
  for (int i = 0; i < 600; ++i) {
    pollfd p{fds[1], POLLIN, 0};
    if (poll(&p, 1, 100) <= 0) continue;
    ssize_t n = read(fds[1], buffer, sizeof buffer);
    if (n <= 0) {
      call.Ended = true;
      break;
    }
    call.Seen.append(buffer, static_cast<size_t>(n));
    if (!hangUpAfter.empty() && call.Seen.find(hangUpAfter) != std::string::npos) break;
  }
  close(fds[1]);
  for (int i = 0; i < 600; ++i) {
    int status = 0;
    pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == pid) {
      call.ExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      return call;
    }
    usleep(100000);
  }
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  return call;
}

bool Built() {
  return access(QX_BINARY, X_OK) == 0 &&
         access((std::string(QX_BINARY_DIR) + "/QUORIXTG.DAT").c_str(), R_OK) == 0;
}

TEST(SocketLineDoor, DoorHangsUpThroughTheModemAndTheCallerSeesOnlyTheEnd) {
  ASSERT_TRUE(Built()) << "build quorixtg and questions_dat first";
  Node node;
  // Nobody answers: after the time-outs in a row the door hangs the modem up.
  Call call = RunDoorWithCaller(node, ",raw", "");
  EXPECT_TRUE(call.Ended);
  EXPECT_EQ(call.ExitCode, 0);
  EXPECT_NE(call.Seen.find("QUORIX TRIVIA"), std::string::npos);
  EXPECT_NE(call.Seen.find("Timed Out!"), std::string::npos);
  EXPECT_EQ(call.Seen.find("\x01\x01\x01"), std::string::npos);
  EXPECT_EQ(call.Seen.find("ATH"), std::string::npos);
}

TEST(SocketLineDoor, TelnetCallerGetsOffersThenTheGame) {
  ASSERT_TRUE(Built()) << "build quorixtg and questions_dat first";
  Node node;
  Call call = RunDoorWithCaller(node, "", "Enter Answer");
  EXPECT_EQ(call.Seen.rfind("\xFF\xFB\x01", 0), 0u);
  EXPECT_NE(call.Seen.find("Enter Answer"), std::string::npos);
  // The caller went away at the first question: that is a lost carrier.
  EXPECT_EQ(call.ExitCode, 0);
}

// The door on a stdio line that is a pty, as a BBS runs it; the BBS's
// SIGHUP is the caller hanging up.
TEST(SocketLineDoor, StdioPtyCallerAndTheBbsHangUpSignal) {
  ASSERT_TRUE(Built()) << "build quorixtg and questions_dat first";
  Node node;
  int master = posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(grantpt(master), 0);
  ASSERT_EQ(unlockpt(master), 0);
  std::string slaveName = ptsname(master);
  ChildStart start;
  start.Dir = node.Path;
  start.Argv = {QX_BINARY,           "--console=none", "--clock=virtual@10:00:00",
                "--date=2026-12-22", "--seed=3",       "--com1=stdio"};
  start.NewSession = true;
  start.InChild = [&slaveName] {
    // Opened in the new session: the pty becomes the door's terminal.
    int slave = open(slaveName.c_str(), O_RDWR);
    if (slave < 0) _exit(120);
    dup2(slave, 0);
    dup2(slave, 1);
  };
  pid_t pid = StartChild(start);
  std::string seen;
  char buffer[4096];
  for (int i = 0; i < 300 && seen.find("Enter Answer") == std::string::npos; ++i) {
    pollfd p{master, POLLIN, 0};
    if (poll(&p, 1, 100) <= 0) continue;
    ssize_t n = read(master, buffer, sizeof buffer);
    if (n <= 0) break;
    seen.append(buffer, static_cast<size_t>(n));
  }
  EXPECT_NE(seen.find("Enter Answer"), std::string::npos);
  // The line is raw: the door's CR LF arrive as sent, nothing added.
  EXPECT_EQ(seen.find("\r\r\n"), std::string::npos);
  kill(pid, SIGHUP);
  int status = -1;
  for (int i = 0; i < 300; ++i) {
    if (waitpid(pid, &status, WNOHANG) == pid) break;
    // Keep the pty drained so that the door is never held by a full buffer.
    pollfd p{master, POLLIN, 0};
    if (poll(&p, 1, 100) > 0 && read(master, buffer, sizeof buffer) <= 0) usleep(10000);
  }
  if (waitpid(pid, &status, WNOHANG) == 0) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
  }
  ASSERT_TRUE(WIFEXITED(status));
  // A lost carrier ends the door normally.
  EXPECT_EQ(WEXITSTATUS(status), 0);
  close(master);
}

}  // namespace
