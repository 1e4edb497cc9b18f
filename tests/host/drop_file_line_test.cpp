// The line a drop file names for its caller: stdio, an inherited socket or
// serial port, a COM port's device; utf8 only where the bytes reach a
// terminal through the BBS, never on a serial line.
#include <gtest/gtest.h>

#include "platform/host/drop_file_option.h"

namespace {

TEST(DropFileLine, TheLineForEachCaller) {
  CallerInfo stdio, socket, serialFd, com2, noPort;
  stdio.Remote = socket.Remote = serialFd.Remote = com2.Remote = noPort.Remote = true;
  stdio.Stdio = true;
  socket.Socket = true;
  socket.Handle = 7;
  serialFd.Handle = 5;
  com2.ComPort = 2;
  const struct {
    const char* Name;
    const CallerInfo& Info;
    bool Utf8;
    int Com;
    const char* Line;
  } cases[] = {
      {"stdio", stdio, false, 1, "stdio"},
      {"stdio, utf8", stdio, true, 1, "stdio,utf8"},
      {"socket, utf8", socket, true, 1, "socket:7,utf8"},
      {"serial port left open, utf8 asked", serialFd, true, 1, "tty:/dev/fd/5"},
      {"COM2", com2, true, 2, "tty:/dev/ttyS1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    int com = 0;
    std::string line, error;
    ASSERT_TRUE(DropFileLine(c.Info, c.Utf8, com, line, error)) << error;
    EXPECT_EQ(com, c.Com);
    EXPECT_EQ(line, c.Line);
  }
  int com = 0;
  std::string line, error;
  EXPECT_FALSE(DropFileLine(noPort, false, com, line, error));
  EXPECT_NE(error.find("names no COM port"), std::string::npos) << error;
}

}  // namespace
