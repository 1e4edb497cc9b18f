#pragma once
// A COM line whose far side the tests play, and a fixture that gives each
// test a machine at power-on with the virtual clock and the driver's tables
// fresh.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <deque>
#include <string>
#include <vector>

#include "base/door_state.h"
#include "platform/dos/exit.h"
#include "platform/pc/checkpoint.h"
#include "platform/pc/clock.h"
#include "platform/pc/machine_reset.h"
#include "platform/pc/uart8250.h"
#include "serial/port_table.h"

constexpr uint8_t LineCts = 0x10;
constexpr uint8_t LineDsr = 0x20;
constexpr uint8_t LineDcd = 0x80;

struct TestLine : UartLine {
  bool Sendable = true;
  uint8_t Inputs = LineCts | LineDsr | LineDcd;
  std::string Sent;
  std::vector<int64_t> SentAtMs;
  std::deque<uint8_t> Incoming;
  std::deque<uint8_t> IncomingStatus;
  uint8_t LastStatus = 0;
  std::vector<uint8_t> ModemOutputs;
  // A modem in command mode: answers the escape with "0", and hangs up on
  // "ATH" and a carriage return.
  bool AnswerEscape = false;
  bool HangUpOnAth = false;

  bool CanSend() override { return Sendable; }
  void Send(uint8_t byte) override {
    Sent.push_back(char(byte));
    SentAtMs.push_back(ClockMillis());
    if (AnswerEscape && EndsWith("\x01\x01\x01")) Incoming.push_back('0');
    if (HangUpOnAth && EndsWith("ATH\r")) Inputs &= uint8_t(~LineDcd);
  }
  bool Receive(uint8_t& byte) override {
    if (Incoming.empty()) return false;
    byte = Incoming.front();
    Incoming.pop_front();
    LastStatus = 0;
    if (!IncomingStatus.empty()) {
      LastStatus = IncomingStatus.front();
      IncomingStatus.pop_front();
    }
    return true;
  }
  uint8_t ReceiveStatus() override { return LastStatus; }
  uint8_t ModemInputs() override { return Inputs; }
  void SetModemOutputs(uint8_t mcr) override { ModemOutputs.push_back(mcr); }
  void SetFraming(uint16_t, uint8_t) override {}

  bool EndsWith(const std::string& tail) const {
    return Sent.size() >= tail.size() &&
           Sent.compare(Sent.size() - tail.size(), tail.size(), tail) == 0;
  }
  // Received bytes with the status each comes with.
  void Arrive(const std::string& bytes, uint8_t status = 0) {
    for (char c : bytes) {
      Incoming.push_back(uint8_t(c));
      IncomingStatus.push_back(status);
    }
  }
};

class SerialTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetMachineForTests();
    UseVirtualClock(10 * 3600, 2026, 1, 5);
    ExitChain = nullptr;
    DoorState = DoorStateRecord{};
    InitPorts();
  }
  // A fresh line on COM port com, owned by the fixture so that it outlives
  // the port's close at the end of the test.
  TestLine& Attach(int com) {
    Lines[com] = TestLine{};
    AttachUartLine(com, &Lines[com]);
    return Lines[com];
  }
  TestLine Lines[5];

  void TearDown() override {
    for (uint16_t port = 1; port <= 4; ++port) {
      PortTable[port].ErrorHook = nullptr;
      PortTable[port].ModemHook = nullptr;
    }
    ClosePortsAtExit();
    ResetMachineForTests();
  }

  // Lets the machine run until the lines have nothing more to move.
  static void Settle(int checkpoints = 200) {
    for (int i = 0; i < checkpoints; ++i) Checkpoint();
  }
  // Until every incoming byte of line has been taken by its UART.
  static void Deliver(TestLine& line, int bound = 200000) {
    while (!line.Incoming.empty() && bound-- > 0) Checkpoint();
    Settle();
  }
  // The door's settings: no pacing, a one-byte output ring.
  static void DoorSettings(uint16_t port) {
    PortTable[port].PaceByRts = false;
    PortTable[port].InSize = 4096;
    PortTable[port].OutSize = 2;
  }
  static bool Open(uint16_t port, int32_t baud = 2400) {
    return OpenPort(port, baud, DefaultDataBits, DefaultStopBits, DefaultParity);
  }
};
