// A caller the BBS handed over on an inherited socket goes back to the BBS
// when the door ends: the door lets go of its copy and leaves the
// connection up for the BBS's own.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

#include "tests/e2e_remote/remote_caller.h"
#include "tests/support/child.h"
#include "tests/support/node_dir.h"

namespace {

std::string ReadUntil(int fd, const std::string& text, int boundMs = 20000) {
  std::string got;
  for (int waited = 0; got.find(text) == std::string::npos && waited < boundMs; waited += 20) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 20) <= 0) continue;
    char buf[4096];
    ssize_t n = read(fd, buf, sizeof buf);
    if (n <= 0) break;
    got.append(buf, size_t(n));
  }
  return got;
}

TEST(Handover, TheCallerGoesBackToTheBbsWhenTheDoorEnds) {
  NodeDir node;
  node.Write("MVDOORS.DAT", RemoteDoorFile({.Ansi = "FALSE"}));
  int listener = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  ASSERT_EQ(listen(listener, 1), 0);
  socklen_t len = sizeof addr;
  getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len);
  int caller = socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_EQ(connect(caller, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  int bbsCopy = accept(listener, nullptr, nullptr);
  close(listener);
  ASSERT_GE(bbsCopy, 0);

  ChildStart start;
  start.Dir = node.Path;
  start.Argv = {QX_BINARY, "--console=none", "--com1=socket:3,raw"};
  start.InChild = [bbsCopy] { dup2(bbsCopy, 3); };
  pid_t pid = StartChild(start);
  ASSERT_NE(ReadUntil(caller, "[y/n]").find("[y/n]"), std::string::npos);
  ASSERT_EQ(write(caller, "n", 1), 1);
  ASSERT_NE(ReadUntil(caller, "]? ").find("]? "), std::string::npos);
  ASSERT_EQ(write(caller, "q", 1), 1);
  EXPECT_NE(ReadUntil(caller, "stand by...").find("stand by..."), std::string::npos);
  EXPECT_EQ(WaitDoor(pid, 20), 0);

  // The BBS speaks to its caller again on its own copy of the socket.
  const std::string back = "Back at the BBS\r\n";
  ASSERT_EQ(send(bbsCopy, back.data(), back.size(), MSG_NOSIGNAL), ssize_t(back.size()))
      << "the door's end cut the BBS's connection to its caller";
  EXPECT_NE(ReadUntil(caller, back, 5000).find(back), std::string::npos)
      << "the door's end cut the BBS's connection to its caller";
  close(bbsCopy);
  close(caller);
}

}  // namespace
