// A burst of bytes that are no key (a paste, line noise, a terminal's
// answerback) at the answer prompt, then "q": the door takes the whole
// burst at once and the "q" still ends the game, on a raw and a telnet line.
#include <gtest/gtest.h>

#include <chrono>
#include <ostream>

#include "tests/e2e_remote/remote_caller.h"

namespace {

const char kPrompt[] = "Enter Answer: [1,2,3,4,<Q>uit to MORVANE]? ";

// Printable bytes that answer nothing: no 1-4, no q or Q.
std::string Noise(size_t length) {
  std::string noise;
  for (unsigned char c = ' '; noise.size() < length; c = c == '~' ? ' ' : c + 1) {
    if ((c < '1' || c > '4') && c != 'q' && c != 'Q') noise.push_back(static_cast<char>(c));
  }
  return noise;
}

struct BurstCase {
  const char* Name;
  const char* Flags;
};

void PrintTo(const BurstCase& c, std::ostream* out) {
  *out << c.Name;
}

struct BurstAtThePrompt : ::testing::TestWithParam<BurstCase> {};

TEST_P(BurstAtThePrompt, TwentyThousandBytesThenQEndTheGameWithinASecond) {
  NodeDir node;
  node.Write("MVDOORS.DAT", RemoteDoorFile());
  int port = FreeTcpPort();
  ASSERT_GT(port, 0);
  pid_t door = StartProgram(
      node, RemoteDoorArgv(Attach::Listen, port, GetParam().Flags, {"--console=none", "--seed=7"}));
  ASSERT_TRUE(WaitListening(port, [&] { return !ProcessRunning(door); }))
      << NotListening(port, WaitDoor(door, 1), node);
  TcpCaller caller(port);
  ASSERT_TRUE(caller.ReadUntil("[y/n]")) << caller.Seen;
  ASSERT_TRUE(caller.Type("n", "RIGHT: ")) << caller.Seen;
  ASSERT_TRUE(caller.ReadUntil(kPrompt)) << caller.Seen;

  // The bound is real time between two processes: far above what the door
  // needs (a few tens of milliseconds), far below the answer's 10 seconds
  // and the second an idle door took for every 256 bytes.
  auto start = std::chrono::steady_clock::now();
  caller.Send(Noise(20000) + "q");
  ASSERT_TRUE(caller.ReadToEnd(15)) << "the game never ended\n" << caller.Seen.substr(0, 2000);
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_LT(seconds, 1.0);
  EXPECT_NE(caller.Seen.find("Returning to MORVANE.  Please stand by..."), std::string::npos)
      << caller.Seen.substr(caller.Seen.size() > 2000 ? caller.Seen.size() - 2000 : 0);
  EXPECT_EQ(WaitDoor(door), 0) << node.Read(".stderr");
}

INSTANTIATE_TEST_SUITE_P(Lines, BurstAtThePrompt,
                         ::testing::Values(BurstCase{"Raw", ",raw"}, BurstCase{"Telnet", ""}),
                         [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
