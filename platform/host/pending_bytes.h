#pragma once
// Received bytes waiting for the UART: a string read from start on, emptied
// once the last byte is taken so that it holds no more than what waits.
#include <cstddef>
#include <cstdint>
#include <string>

// The next waiting byte into byte; false when none waits.
inline bool TakePendingByte(std::string& bytes, size_t& start, uint8_t& byte) {
  if (start >= bytes.size()) return false;
  byte = static_cast<uint8_t>(bytes[start++]);
  if (start == bytes.size()) {
    bytes.clear();
    start = 0;
  }
  return true;
}
