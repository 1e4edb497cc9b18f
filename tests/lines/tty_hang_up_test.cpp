// The sysop's hang-up (Shift+F9) of a caller on a tty line, the whole door
// as a sysop runs it: the line lets the UART run ahead of the wire and the
// door sleeps while the kernel's queue drains, yet a modem reading the
// wire at the line's rate hears a guard time's second of silence before
// the escape 01h 01h 01h, and then the door's ATH.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "tests/lines/pty.h"
#include "tests/support/door_file.h"
#include "tests/support/node_dir.h"

namespace {

using Clock = std::chrono::steady_clock;

// Reads the pty at the line's rate and notes when each byte came; answers
// the escape with "0". Put off by a busy machine, it catches up by at most
// 50 ms' worth of bytes, as the wire would have carried them meanwhile.
struct ModemOnTheWire {
  ModemOnTheWire(int master, int baud) : Master(master), BytesPerSecond(baud / 10.0) {
    Thread = std::thread([this] { Run(); });
  }
  ~ModemOnTheWire() {
    Stop = true;
    Thread.join();
  }
  void Run() {
    double credit = 1;
    auto last = Clock::now();
    while (!Stop) {
      auto now = Clock::now();
      credit =
          std::min(std::max(2.0, BytesPerSecond / 20),
                   credit + std::chrono::duration<double>(now - last).count() * BytesPerSecond);
      last = now;
      pollfd p{Master, POLLIN, 0};
      if (credit < 1 || poll(&p, 1, 1) <= 0) {
        std::this_thread::sleep_for(std::chrono::microseconds(200));
        continue;
      }
      char c;
      if (read(Master, &c, 1) != 1) return;
      credit -= 1;
      std::lock_guard<std::mutex> hold(Lock);
      Heard.push_back(c);
      When.push_back(now);
      if (Heard.size() >= 3 && Heard.compare(Heard.size() - 3, 3, "\x01\x01\x01") == 0)
        (void)!write(Master, "0\r", 2);
    }
  }
  std::string Text() {
    std::lock_guard<std::mutex> hold(Lock);
    return Heard;
  }
  bool HeardAth() { return Text().find("ATH\r") != std::string::npos; }
  // Seconds of silence on the wire before the escape's first byte; -1 when
  // no escape came.
  double SilenceBeforeEscape() {
    std::lock_guard<std::mutex> hold(Lock);
    size_t at = Heard.find("\x01\x01\x01");
    if (at == std::string::npos || at == 0) return -1;
    return std::chrono::duration<double>(When[at] - When[at - 1]).count();
  }

  int Master;
  double BytesPerSecond;
  std::atomic<bool> Stop{false};
  std::mutex Lock;
  std::string Heard;
  std::vector<Clock::time_point> When;
  std::thread Thread;
};

TEST(TtyHangUp, SysopsHangUpLeavesTheModemItsGuardTime) {
  for (int baud : {2400, 38400}) {
    SCOPED_TRACE(std::to_string(baud) + " baud");
    Pty pty;
    ASSERT_FALSE(pty.Name.empty());
    // The door inherits neither end: the modem's close is a hang-up.
    fcntl(pty.Master, F_SETFD, FD_CLOEXEC);
    // Held open here, so that the pty stands before the door opens it.
    int slave = open(pty.Name.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(slave, 0);
    NodeDir node;
    DoorFileFields fields;
    fields.Ansi = "FALSE";
    fields.Rate = fields.PortRate = std::to_string(baud);
    node.Write("MVDOORS.DAT", RemoteDoorFile(fields));
    // Each key a second after its prompt, once the door has all of it out.
    node.Write("keys.txt",
               "expect [y/n]\nwait 1\nsend n\nexpect MORVANE]?\nwait 1\nkey shift-f9\n");
    pid_t pid = StartQuorix(
        node, {"--console=none", "--seed=5", "--keys=keys.txt", "--com1=tty:" + pty.Name});
    double silence = -1;
    {
      ModemOnTheWire modem(pty.Master, baud);
      const auto deadline = Clock::now() + std::chrono::seconds(40);
      while (!modem.HeardAth() && Clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      EXPECT_TRUE(modem.HeardAth()) << modem.Text();
      silence = modem.SilenceBeforeEscape();
    }
    // The modem hangs up: the carrier goes and the door ends.
    pty.CloseMaster();
    std::printf("silence before the escape at %d baud: %.3f s\n", baud, silence);
    EXPECT_GE(silence, 1.0 - 20.0 / baud);
    EXPECT_EQ(WaitChild(pid, 30), 0) << node.Read(".stderr");
    close(slave);
  }
}

}  // namespace
