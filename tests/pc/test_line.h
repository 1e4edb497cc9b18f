#pragma once
// The far side of a UART's line, played by the test: bytes queued for the
// UART to receive, bytes it sent, modem inputs, and what it was told.
#include <cstdint>
#include <deque>
#include <string>

#include "platform/pc/uart8250.h"

struct TestLine : UartLine {
  std::deque<uint8_t> Incoming;
  std::deque<uint8_t> IncomingStatus;  // error bits that come with each byte
  std::string Sent;
  bool Ready = true;
  uint8_t Inputs = 0xB0;  // CTS, DSR, DCD
  uint8_t Outputs = 0;
  int OutputChanges = 0;
  uint16_t Divisor = 0;
  uint8_t Lcr = 0;
  uint8_t LastStatus = 0;

  void Queue(const std::string& text) {
    for (char c : text) {
      Incoming.push_back(uint8_t(c));
      IncomingStatus.push_back(0);
    }
  }
  void QueueWithStatus(uint8_t byte, uint8_t status) {
    Incoming.push_back(byte);
    IncomingStatus.push_back(status);
  }

  bool CanSend() override { return Ready; }
  void Send(uint8_t byte) override { Sent.push_back(char(byte)); }
  bool Receive(uint8_t& byte) override {
    if (Incoming.empty()) return false;
    byte = Incoming.front();
    LastStatus = IncomingStatus.front();
    Incoming.pop_front();
    IncomingStatus.pop_front();
    return true;
  }
  uint8_t ReceiveStatus() override { return LastStatus; }
  uint8_t ModemInputs() override { return Inputs; }
  void SetModemOutputs(uint8_t mcr) override {
    Outputs = mcr;
    ++OutputChanges;
  }
  void SetFraming(uint16_t divisor, uint8_t lcr) override {
    Divisor = divisor;
    Lcr = lcr;
  }
};
