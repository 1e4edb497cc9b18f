// The BBS's usual way: the door's COM1 on standard input and output, a pty
// the BBS opened; the caller types on the master side, and the BBS's
// SIGHUP is the caller's lost carrier.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>

#include "tests/e2e_remote/remote_caller.h"

namespace {

struct PtyCaller {
  int Master = -1;
  std::string Seen;
  PtyCaller() {
    Master = posix_openpt(O_RDWR | O_NOCTTY);
    if (Master >= 0 && (grantpt(Master) != 0 || unlockpt(Master) != 0)) Master = -1;
  }
  ~PtyCaller() {
    if (Master >= 0) close(Master);
  }
  // Reads until text has come after byte `from`, within the bound.
  bool ReadUntil(const std::string& text, size_t from = 0, int boundSeconds = 30) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(boundSeconds);
    while (Seen.find(text, from) == std::string::npos) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      pollfd p{Master, POLLIN, 0};
      if (poll(&p, 1, 50) <= 0) continue;
      char buffer[4096];
      ssize_t n = read(Master, buffer, sizeof buffer);
      if (n <= 0) return false;
      Seen.append(buffer, static_cast<size_t>(n));
    }
    return true;
  }
  void Send(const std::string& keys) const {
    if (write(Master, keys.data(), keys.size()) < 0) return;
  }
  // Types keys at a prompt until `next` has come after byte `from`: keys
  // that arrive before the door drops what was typed ahead are lost.
  bool Type(const std::string& keys, const std::string& next, size_t from) {
    for (int i = 0; i < 30; ++i) {
      Send(keys);
      if (ReadUntil(next, from, 1)) return true;
    }
    return false;
  }
};

TEST(RemoteStdioPty, CallerTypesAnswersAndTheBbsHangUpEndsWithZero) {
  NodeDir node;
  DoorFileFields fields;
  fields.Ansi = "FALSE";
  node.Write("MVDOORS.DAT", RemoteDoorFile(fields));
  PtyCaller caller;
  ASSERT_GE(caller.Master, 0);
  int slave = open(ptsname(caller.Master), O_RDWR | O_NOCTTY);
  ASSERT_GE(slave, 0);
  termios before{};
  ASSERT_EQ(tcgetattr(slave, &before), 0);
  pid_t door = StartProgram(
      node, DoorArgv({"--com1=stdio", "--console=none", "--seed=7", "--screen=screen.txt"}), slave,
      slave, true);
  close(slave);

  const std::string prompt = "Enter Answer: [1,2,3,4,<Q>uit to MORVANE]? ";
  ASSERT_TRUE(caller.ReadUntil("[y/n]")) << caller.Seen;
  ASSERT_TRUE(caller.Type("n", "RIGHT: ", caller.Seen.size())) << caller.Seen;
  ASSERT_TRUE(caller.ReadUntil(prompt)) << caller.Seen;
  size_t first = caller.Seen.find(prompt);
  // The key comes back as the door's echo, then the verdict.
  ASSERT_TRUE(caller.Type("1", prompt + "1\r\n", first)) << caller.Seen.substr(first);
  ASSERT_TRUE(caller.ReadUntil("RIGHT: ", first)) << caller.Seen.substr(first);
  std::string verdict = caller.Seen.substr(first);
  EXPECT_TRUE(verdict.find("You are right!") != std::string::npos ||
              verdict.find("Sorry, you are wrong!") != std::string::npos)
      << verdict;
  // A key that is no answer is passed over; the next one counts.
  ASSERT_TRUE(caller.ReadUntil(prompt, first + prompt.size())) << caller.Seen.substr(first);
  size_t second = caller.Seen.find(prompt, first + prompt.size());
  ASSERT_TRUE(caller.Type("x3", prompt + "3\r\n", second)) << caller.Seen.substr(second);
  ASSERT_TRUE(caller.ReadUntil(prompt, second + prompt.size())) << caller.Seen.substr(second);

  kill(door, SIGHUP);
  // Drain the pty while the door ends, so that no full buffer holds it.
  int status = 0;
  pid_t ended = 0;
  for (int i = 0; i < 400 && ended == 0; ++i) {
    caller.ReadUntil("\x01 never sent", caller.Seen.size(), 0);
    ended = waitpid(door, &status, WNOHANG);
    if (ended == 0) usleep(20 * 1000);
  }
  if (ended == 0) kill(door, SIGKILL), waitpid(door, &status, 0);
  int code = ended == door && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  EXPECT_EQ(code, 0) << node.Read(".stderr");
  std::string screen = node.Read("screen.txt");
  // The sysop's copy shows the third question with the two answers scored.
  size_t right = screen.rfind("RIGHT: "), wrong = screen.rfind("WRONG: ");
  ASSERT_NE(right, std::string::npos) << screen;
  ASSERT_NE(wrong, std::string::npos) << screen;
  EXPECT_EQ(std::atoi(screen.c_str() + right + 7) + std::atoi(screen.c_str() + wrong + 7), 2)
      << screen;
  termios after{};
  ASSERT_EQ(tcgetattr(caller.Master, &after), 0);
  EXPECT_EQ(after.c_lflag, before.c_lflag) << "the pty was not put back";
  EXPECT_EQ(after.c_iflag, before.c_iflag);
  EXPECT_EQ(after.c_oflag, before.c_oflag);
}

}  // namespace
