// The virtual modem's escape and commands, with clock times given directly.
#include "platform/lines/edge/virtual_modem.h"

#include <gtest/gtest.h>

#include <string>

namespace {

const std::string Escape = "\x01\x01\x01";

// Sends text one byte per millisecond from start; returns the time after.
int64_t Type(VirtualModem& modem, const std::string& text, int64_t start) {
  for (char c : text) modem.Send(static_cast<uint8_t>(c), start++);
  return start;
}

struct GuardCase {
  const char* Name;
  int64_t SilenceBefore;
  int64_t SilenceAfter;
  bool Escapes;
};

TEST(VirtualModem, EscapeNeedsAGuardTimeOfSilenceOnBothSides) {
  const GuardCase cases[] = {
      {"both guards over a second", 1001, 1001, true},
      {"both guards exactly a second", 1000, 1000, true},
      {"silence before just under a second", 999, 1001, false},
      {"silence after just under a second", 1001, 999, false},
  };
  for (const GuardCase& c : cases) {
    SCOPED_TRACE(c.Name);
    VirtualModem modem;
    int64_t t = Type(modem, "hello", 10000);
    t = Type(modem, Escape, t - 1 + c.SilenceBefore);
    int64_t last = t - 1;
    modem.Tick(last + c.SilenceAfter);
    EXPECT_EQ(modem.CommandMode, c.Escapes);
    EXPECT_EQ(modem.ToUart, c.Escapes ? "0\r" : "");
    // Held bytes come out as text once the guard says they were no escape,
    // or with the next byte if that comes first.
    if (!c.Escapes) modem.Send('x', last + c.SilenceAfter);
    EXPECT_EQ(modem.ToLine, c.Escapes ? "hello" : "hello" + Escape + "x");
  }
}

TEST(VirtualModem, DeadlineIsTheGuardAfterTheLastEscapeByte) {
  VirtualModem modem;
  EXPECT_EQ(modem.NextDeadline(), -1);
  Type(modem, Escape, 5000);
  EXPECT_EQ(modem.NextDeadline(), 5002 + VirtualModem::GuardMs);
  EXPECT_FALSE(modem.Tick(6001));
  EXPECT_TRUE(modem.Tick(6002));
  EXPECT_EQ(modem.NextDeadline(), -1);
}

TEST(VirtualModem, ThreeEscapeBytesInsideTextPassAsData) {
  const struct {
    const char* Name;
    std::string Text;
  } cases[] = {
      {"between letters", "ab" + Escape + "cd"},
      {"four in a row", "ab\x01\x01\x01\x01"},
      {"two then text", "\x01\x01z"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    VirtualModem modem;
    // Silence before is there: only what follows decides.
    int64_t t = Type(modem, c.Text, 100000);
    modem.Tick(t + 5000);
    EXPECT_FALSE(modem.CommandMode);
    EXPECT_EQ(modem.ToLine, c.Text);
    EXPECT_EQ(modem.ToUart, "");
  }
}

TEST(VirtualModem, FewerThanThreeEscapesAreReleasedAfterTheGuard) {
  VirtualModem modem;
  Type(modem, "\x01\x01", 5000);
  EXPECT_EQ(modem.ToLine, "");
  modem.Tick(5001 + VirtualModem::GuardMs);
  EXPECT_EQ(modem.ToLine, "\x01\x01");
  EXPECT_FALSE(modem.CommandMode);
}

// Escapes to command mode at time 10000 and answers its "0".
VirtualModem InCommandMode() {
  VirtualModem modem;
  Type(modem, Escape, 5000);
  modem.Tick(10000);
  modem.ToUart.clear();
  return modem;
}

TEST(VirtualModem, Commands) {
  const struct {
    const char* Name;
    std::string Line;
    std::string Reply;
    bool HangsUp;
    bool Online;
  } cases[] = {
      {"ATH hangs up", "ATH\r", "0\r", true, false},
      {"ATH0 hangs up", "ATH0\r", "0\r", true, false},
      {"lower case", "ath\r", "0\r", true, false},
      {"LF after CR ignored", "ATH\r\n", "0\r", true, false},
      {"backspace edits", "ATX\bH\r", "0\r", true, false},
      {"ATO goes back on line", "ATO\r", "1\r", false, true},
      {"plain AT", "AT\r", "0\r", false, false},
      {"settings", "ATZ E0 V0 S0=0 &C1\r", "0\r", false, false},
      {"dial cannot be done", "ATDT5551234\r", "4\r", false, false},
      {"ATH1 cannot be done", "ATH1\r", "4\r", false, false},
      {"unknown command", "AT*\r", "4\r", false, false},
      {"noise without AT", "hello\r", "", false, false},
      {"overlong line", "AT" + std::string(200, 'Z') + "\r", "4\r", false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    VirtualModem modem = InCommandMode();
    Type(modem, c.Line, 11000);
    EXPECT_EQ(modem.ToUart, c.Reply);
    EXPECT_EQ(modem.HangUpRequested, c.HangsUp);
    EXPECT_EQ(modem.InDataMode(), c.Online);
    EXPECT_EQ(modem.ToLine, "");
  }
}

TEST(VirtualModem, AfterAHangUpThereIsNoCarrierToGoBackTo) {
  VirtualModem modem = InCommandMode();
  Type(modem, "ATH\r", 11000);
  modem.ToUart.clear();
  Type(modem, "ATO\r", 12000);
  EXPECT_EQ(modem.ToUart, "3\r");
  EXPECT_FALSE(modem.InDataMode());
}

TEST(VirtualModem, BackOnLineDataPassesAndEscapeWorksAgain) {
  VirtualModem modem = InCommandMode();
  int64_t t = Type(modem, "ATO\r", 11000);
  t = Type(modem, "more", t);
  EXPECT_EQ(modem.ToLine, "more");
  t = Type(modem, Escape, t + 1500);
  modem.Tick(t + 1500);
  EXPECT_TRUE(modem.CommandMode);
  EXPECT_EQ(modem.ToUart, "1\r0\r");
}

}  // namespace
