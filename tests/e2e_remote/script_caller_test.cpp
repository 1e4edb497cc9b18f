// The real binary with a scripted caller on COM1 and the virtual clock: a
// caller who stops answering, and ports that do not open.
#include <gtest/gtest.h>

#include "tests/e2e_remote/remote_caller.h"
#include "tests/support/files.h"

namespace {

const std::vector<std::string> kScripted = {
    "--console=none", "--clock=virtual@10:00:00", "--date=2026-12-22",
    "--seed=7",       "--screen=screen.txt",      "--com1=script:caller.txt,capture=capture.bin"};

size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

std::string Tail(const std::string& text) {
  return text.substr(text.size() > 300 ? text.size() - 300 : 0);
}

struct TimeoutCase {
  const char* Name;
  std::string Caller;
  size_t TimedOut;  // "Timed Out!" lines the caller received
  bool HangUp;      // the door hung the modem up and ended at the next carrier check
};

TEST(RemoteScriptedCaller, ThirteenTimeoutsInARowHangUp) {
  const std::string silent = "expect [y/n]\nsend n\n" + Repeat("expect Timed Out!\n", 12);
  const TimeoutCase cases[] = {
      // The last step waits for the line that only a caller still connected
      // after the loop would get: the hang-up closes the line first.
      {"thirteen", silent + "expect Timed Out!\nexpect Try again\n", 13, true},
      {"twelve, then an answer",
       silent + "expect Enter Answer\nsend 1\nexpect Enter Answer\nsend q\n", 12, false},
  };
  for (const TimeoutCase& c : cases) {
    SCOPED_TRACE(c.Name);
    NodeDir node;
    node.Write("MVDOORS.DAT", RemoteDoorFile());
    node.Write("caller.txt", c.Caller);
    int code = WaitDoor(StartProgram(node, DoorArgv(kScripted)), 60);
    EXPECT_EQ(code, 0) << node.Read(".stderr");
    std::string sent = node.Read("capture.bin");
    EXPECT_EQ(Count(sent, "Timed Out!"), c.TimedOut);
    size_t hangUp = sent.find(
        "\x01\x01\x01"
        "ATH\r");
    EXPECT_EQ(hangUp != std::string::npos, c.HangUp) << Tail(sent);
    if (c.HangUp) {
      EXPECT_GT(hangUp, sent.rfind("Timed Out!"));
      // The carrier dropped with the ATH, so the door said nothing more.
      EXPECT_EQ(sent.find("Try again when you have time to play the game!"), std::string::npos);
      EXPECT_EQ(sent.find("Thank you for playing"), std::string::npos);
      EXPECT_EQ(sent.substr(hangUp).find("ATH\r", 4), std::string::npos)
          << "one try: the modem hung up at the first ATH";
    } else {
      EXPECT_NE(sent.find("Thank you for playing Quorix Trivia!"), std::string::npos);
    }
  }
}

struct PortFailureCase {
  const char* Name;
  DoorFileFields Fields;
  std::vector<std::string> Shown;
};

DoorFileFields With(const std::string& port, const std::string& rate,
                    const std::string& useConnectRate, const std::string& portRate) {
  DoorFileFields f;
  f.Port = port;
  f.Rate = rate;
  f.UseConnectRate = useConnectRate;
  f.PortRate = portRate;
  return f;
}

TEST(RemoteScriptedCaller, PortThatDoesNotOpenShowsItsLinesAndEndsWithZero) {
  const std::string box = "\u25a0";
  const PortFailureCase cases[] = {
      {"port 5",
       With("5", "38400", "FALSE", "38400"),
       {box + " Comm Port Number 5 is not responding!", box + " MORVANE Halting!",
        box + " Port number out of range [1..4]!"}},
      {"port 2, only COM1 attached",
       With("2", "38400", "FALSE", "38400"),
       {box + " Comm Port Number 2 is not responding!", box + " MORVANE Halting!",
        box + " UART not responding!"}},
      {"port rate empty",
       With("1", "38400", "FALSE", ""),
       {box + " Comm Port Number 1 is not responding!", box + " MORVANE Halting!",
        box + " Baud rate out of range [50..115200]!"}},
  };
  for (const PortFailureCase& c : cases) {
    SCOPED_TRACE(c.Name);
    NodeDir node;
    node.Write("MVDOORS.DAT", RemoteDoorFile(c.Fields));
    node.Write("caller.txt", "");
    EXPECT_EQ(WaitDoor(StartProgram(node, DoorArgv(kScripted))), 0) << node.Read(".stderr");
    std::string screen = node.Read("screen.txt");
    size_t at = 0;
    for (const std::string& line : c.Shown) {
      at = screen.find(line, at);
      EXPECT_NE(at, std::string::npos) << "missing, or out of order: " << line << "\n" << screen;
      if (at == std::string::npos) break;
    }
    EXPECT_EQ(screen.find("Version 1.0"), std::string::npos) << screen;
    // The failure is the sysop's news: the caller's line carried nothing.
    EXPECT_EQ(node.Read("capture.bin"), "");
  }
}

}  // namespace
