#pragma once
// Bytes waiting to move on, oldest first: added at the back, taken from the
// front. What has been taken is let go of when the queue empties, or once it
// is half the storage, so that a queue that never quite empties holds no
// more than about twice what waits. The storage is a vector, whose adds the
// compiler inlines: a line adds its bytes one at a time.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

class ByteQueue {
 public:
  size_t Size() const { return Bytes.size() - Start; }
  bool Empty() const { return Start == Bytes.size(); }
  // The waiting bytes, Size() of them, oldest first.
  const uint8_t* Data() const { return Bytes.data() + Start; }

  void Add(uint8_t byte) { Bytes.push_back(byte); }
  void Add(const uint8_t* data, size_t length) { Bytes.insert(Bytes.end(), data, data + length); }
  void Add(std::string_view text) {
    Add(reinterpret_cast<const uint8_t*>(text.data()), text.size());
  }

  // The oldest byte into byte; false when none waits.
  bool Take(uint8_t& byte) {
    if (Empty()) return false;
    byte = Bytes[Start];
    Drop(1);
    return true;
  }
  // The oldest length bytes have moved on.
  void Drop(size_t length) {
    Start += length < Size() ? length : Size();
    if (Start == Bytes.size()) {
      Clear();
    } else if (Start >= CompactFrom && Start >= Bytes.size() / 2) {
      Bytes.erase(Bytes.begin(), Bytes.begin() + static_cast<std::ptrdiff_t>(Start));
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
  std::vector<uint8_t> Bytes;
  size_t Start = 0;
};
