#pragma once
// Bytes waiting to move on, oldest first: added at the back, taken from the
// front. What has been taken is let go of when the queue empties, or once it
// is half the storage, so that a queue that never quite empties holds no
// more than about twice what waits. A line adds its bytes one at a time: an
// add is a store into storage that only grows (out of line) when full.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

class ByteQueue {
 public:
  size_t Size() const { return End - Start; }
  bool Empty() const { return Start == End; }
  // The waiting bytes, Size() of them, oldest first.
  const uint8_t* Data() const { return Storage.data() + Start; }

  void Add(uint8_t byte) {
    if (End == Storage.size()) Grow(1);
    Storage[End++] = byte;
  }
  // Adds byte if the storage holds it without growing; false otherwise.
  bool AddWithinRoom(uint8_t byte) {
    if (End == Storage.size()) return false;
    Storage[End++] = byte;
    return true;
  }
  void Add(const uint8_t* data, size_t length) {
    if (length == 0) return;  // the storage may be none yet
    if (length > Storage.size() - End) Grow(length);
    std::copy_n(data, length, Storage.data() + End);
    End += length;
  }
  void Add(std::string_view text) {
    Add(reinterpret_cast<const uint8_t*>(text.data()), text.size());
  }

  // The oldest byte into byte; false when none waits.
  bool Take(uint8_t& byte) {
    if (Empty()) return false;
    byte = Storage[Start];
    Drop(1);
    return true;
  }
  // The oldest length bytes have moved on.
  void Drop(size_t length) {
    Start += length < Size() ? length : Size();
    if (Start == End) {
      Clear();
    } else if (Start >= CompactFrom && Start >= End / 2) {
      std::copy(Storage.begin() + static_cast<std::ptrdiff_t>(Start),
                Storage.begin() + static_cast<std::ptrdiff_t>(End), Storage.begin());
      End -= Start;
      Start = 0;
    }
  }
  void Clear() { Start = End = 0; }

  // The storage by index, for a reader that follows the queue's appends
  // (a line's capture): bytes stay at their index until a Drop or a Clear.
  size_t StartIndex() const { return Start; }
  size_t EndIndex() const { return End; }
  size_t Capacity() const { return Storage.size(); }
  const uint8_t* At(size_t index) const { return Storage.data() + index; }
  // Adds byte where the caller has made sure there is room (EndIndex() <
  // Capacity()).
  void AddInRoom(uint8_t byte) { Storage[End++] = byte; }

 private:
  // Below this the taken bytes are kept until the queue empties: moving a
  // few bytes down costs more than the room it wins.
  static constexpr size_t CompactFrom = 4096;
  static constexpr size_t SmallestStorage = 64;

  // Room for more bytes after End, at least doubling the storage.
  [[gnu::noinline]] void Grow(size_t more) {
    Storage.resize(std::max({Storage.size() * 2, End + more, SmallestStorage}));
  }

  std::vector<uint8_t> Storage;  // all of it in use as room: Start..End wait
  size_t Start = 0;
  size_t End = 0;
};
