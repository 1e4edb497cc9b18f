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
  // line then sends it without the coding). Asked once for every byte when
  // the coding joins a line: the answer must not change after.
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
  void Push(std::unique_ptr<LineCoding> coding);
  // Every coding sends this byte for the caller as it is (with none, every
  // byte): a look in a table, no call.
  bool PassAsIs(uint8_t byte) const {
    return Plain || ((Passing[byte >> 6] >> (byte & 63)) & 1) != 0;
  }
  // The codings' opening words, onto wire.
  void Start(ByteQueue& wire);
  void ToCaller(const uint8_t* bytes, size_t length, ByteQueue& wire);
  void FromCaller(const uint8_t* bytes, size_t length, ByteQueue& data, ByteQueue& wire);

 private:
  // text through the codings from index `from` down, onto wire.
  void Down(size_t from, std::string& text, ByteQueue& wire);
  std::vector<std::unique_ptr<LineCoding>> Codings;
  bool Plain = true;  // no coding at all
  // One bit a byte: set when every coding passes it as it is.
  uint64_t Passing[4] = {~uint64_t{0}, ~uint64_t{0}, ~uint64_t{0}, ~uint64_t{0}};
  // Room for the bytes between codings, kept from call to call.
  std::string Text, Coded, Spare;
};
