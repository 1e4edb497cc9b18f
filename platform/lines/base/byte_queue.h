#pragma once
// Bytes waiting to move on, oldest first: added at the back, taken from the
// front. What has been taken is let go of when the queue empties, or once it
// is half the storage, so that a queue that never quite empties holds no
// more than about twice what waits.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

class ByteQueue {
 public:
  size_t Size() const { return Bytes.size() - Start; }
  bool Empty() const { return Start == Bytes.size(); }
  // The waiting bytes, Size() of them, oldest first.
  const uint8_t* Data() const { return reinterpret_cast<const uint8_t*>(Bytes.data()) + Start; }

  void Add(uint8_t byte) { Bytes.push_back(static_cast<char>(byte)); }
  void Add(const uint8_t* data, size_t length) {
    Bytes.append(reinterpret_cast<const char*>(data), length);
  }
  void Add(std::string_view text) { Bytes.append(text); }

  // The oldest byte into byte; false when none waits.
  bool Take(uint8_t& byte) {
    if (Empty()) return false;
    byte = static_cast<uint8_t>(Bytes[Start]);
    Drop(1);
    return true;
  }
  // The oldest length bytes have moved on.
  void Drop(size_t length) {
    Start += length < Size() ? length : Size();
    if (Start == Bytes.size()) {
      Clear();
    } else if (Start >= CompactFrom && Start >= Bytes.size() / 2) {
      Bytes.erase(0, Start);
      Start = 0;
    }
  }
  void Clear() {
    Bytes.clear();
    Start = 0;
  }

 private:
  // Below this the taken bytes are kept until the queue empties: moving a
  // few bytes down costs more than the room it wins.
  static constexpr size_t CompactFrom = 4096;
  std::string Bytes;
  size_t Start = 0;
};
