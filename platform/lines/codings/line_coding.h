#pragma once
// A coding a line speaks at its edge (utf8, telnet): bytes for the caller
// coded, bytes from the caller decoded. LineCodings stacks them, the one
// nearest the UART first.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/lines/base/byte_queue.h"

struct LineCoding {
  virtual ~LineCoding() = default;
  // What the coding says to the caller as the connection starts.
  virtual void Start(std::string& toCaller) { (void)toCaller; }
  // Bytes for the caller, coded, appended to toCaller.
  virtual void Encode(const uint8_t* bytes, size_t length, std::string& toCaller) = 0;
  // Whether Encode would send this one byte for the caller as it is (the
  // line then sends it without the coding).
  virtual bool PassesAsIs(uint8_t byte) const {
    (void)byte;
    return false;
  }
  // Bytes from the caller, split anywhere: their data appended to data, any
  // replies the coding calls for appended to toCaller.
  virtual void Decode(const uint8_t* bytes, size_t length, std::string& data,
                      std::string& toCaller) = 0;
};

// The codings of one line in order. Bytes for the caller pass down through
// every coding; bytes from the caller come up through every coding, and a
// coding's reply goes down through the codings below it only (telnet's
// answers never pass the utf8 conversion).
struct LineCodings {
  void Push(std::unique_ptr<LineCoding> coding) { Codings.push_back(std::move(coding)); }
  // No coding: bytes pass as they are.
  bool Empty() const { return Codings.empty(); }
  // Every coding sends this byte for the caller as it is.
  bool PassAsIs(uint8_t byte) const {
    for (const auto& coding : Codings)
      if (!coding->PassesAsIs(byte)) return false;
    return true;
  }
  // The codings' opening words, onto wire.
  void Start(ByteQueue& wire);
  void ToCaller(const uint8_t* bytes, size_t length, ByteQueue& wire);
  void FromCaller(const uint8_t* bytes, size_t length, ByteQueue& data, ByteQueue& wire);

 private:
  // text through the codings from index `from` down, onto wire.
  void Down(size_t from, std::string& text, ByteQueue& wire);
  std::vector<std::unique_ptr<LineCoding>> Codings;
  // Room for the bytes between codings, kept from call to call.
  std::string Text, Coded, Spare;
};
