#pragma once
// A small Hayes modem between the UART and a host line. Data mode passes
// bytes; three 01h with a guard time of silence before and after go to
// command mode; there "ATH" hangs up and "ATO" goes back on line. Results
// are numeric: "0" OK, "1" CONNECT, "4" ERROR, each followed by CR.
#include <cstdint>
#include <string>

struct VirtualModem {
  static constexpr uint8_t EscapeByte = 0x01;
  static constexpr int64_t GuardMs = 1000;
  static constexpr size_t CommandLimit = 64;

  // A byte from the UART at clock time nowMs.
  void Send(uint8_t byte, int64_t nowMs);
  // A byte of data that starts no escape while none is held passes as it
  // is: the line passes it on and tells Passed (Send would only have put it
  // in ToLine). Otherwise Send must have it.
  bool PassesStraight(uint8_t byte) const { return PassesData() && byte != EscapeByte; }
  // In data mode with no escape held: every byte but EscapeByte passes.
  bool PassesData() const { return !CommandMode && HeldEscapes == 0; }
  void Passed(int64_t nowMs) { LastSendMs = nowMs; }
  // Guard times that ran out by nowMs. True when anything changed.
  bool Tick(int64_t nowMs) { return HeldEscapes != 0 && TickHeld(nowMs); }
  // The clock time of the next guard-time decision; -1 for none.
  int64_t NextDeadline() const;
  // What a call gave waits in ToLine or ToUart.
  bool HasOutput() const { return !ToLine.empty() || !ToUart.empty(); }
  // Caller's bytes reach the UART only in data mode.
  bool InDataMode() const { return !CommandMode; }

  // What one call gave, for the line to take away: data for the caller in
  // order, result codes for the door.
  std::string ToLine;
  std::string ToUart;
  bool HangUpRequested = false;
  bool CommandMode = false;

 private:
  int HeldEscapes = 0;            // 01h bytes held back until the guard decides
  int64_t LastSendMs = -GuardMs;  // the start counts as silence
  std::string Command;
  bool CommandOverflow = false;

  bool TickHeld(int64_t nowMs);
  void ReleaseHeld();
  void RunCommand();
  void Reply(char code);
};
