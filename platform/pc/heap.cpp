#include "platform/pc/heap.h"

#include <map>
#include <vector>

namespace {

constexpr uint32_t DefaultHeapSize = DefaultHeapBytes;
// Blocks are exact byte counts (the rings are bytes), so a test can fill
// the heap to the byte.
constexpr uint32_t Granule = 1;

uint32_t Rounded(uint32_t bytes) {
  return (bytes + Granule - 1) / Granule * Granule;
}

struct HeapState {
  std::vector<uint8_t> Arena;
  std::map<uint32_t, uint32_t> Free;  // offset -> size, in address order
  std::map<uint32_t, uint32_t> Used;  // offset -> rounded size
  bool Ready = false;
};

HeapState& Heap() {
  static HeapState heap;
  if (!heap.Ready) {
    heap.Arena.assign(DefaultHeapSize, 0);
    heap.Free = {{0, DefaultHeapSize}};
    heap.Ready = true;
  }
  return heap;
}

}  // namespace

void SetHeapSize(uint32_t bytes) {
  HeapState& heap = Heap();
  bytes = bytes / Granule * Granule;
  heap.Arena.assign(bytes, 0);
  heap.Free.clear();
  heap.Used.clear();
  if (bytes > 0) heap.Free[0] = bytes;
}

void* HeapAllocate(uint32_t bytes) {
  if (bytes == 0) return nullptr;
  HeapState& heap = Heap();
  uint32_t size = Rounded(bytes);
  if (size < bytes) return nullptr;  // rounding wrapped
  for (auto it = heap.Free.begin(); it != heap.Free.end(); ++it) {
    if (it->second < size) continue;
    uint32_t offset = it->first;
    uint32_t left = it->second - size;
    heap.Free.erase(it);
    if (left > 0) heap.Free[offset + size] = left;
    heap.Used[offset] = size;
    return heap.Arena.data() + offset;
  }
  return nullptr;
}

void HeapRelease(void* block, uint32_t bytes) {
  if (!block) return;
  HeapState& heap = Heap();
  uint8_t* p = static_cast<uint8_t*>(block);
  if (p < heap.Arena.data() || p >= heap.Arena.data() + heap.Arena.size()) return;
  uint32_t offset = uint32_t(p - heap.Arena.data());
  auto used = heap.Used.find(offset);
  // A block that was never handed out, or a size that does not match it,
  // is refused rather than allowed to corrupt the free list.
  if (used == heap.Used.end() || used->second != Rounded(bytes)) return;
  uint32_t size = used->second;
  heap.Used.erase(used);

  auto next = heap.Free.lower_bound(offset);
  if (next != heap.Free.end() && offset + size == next->first) {
    size += next->second;
    next = heap.Free.erase(next);
  }
  if (next != heap.Free.begin()) {
    auto prev = std::prev(next);
    if (prev->first + prev->second == offset) {
      prev->second += size;
      return;
    }
  }
  heap.Free[offset] = size;
}

uint32_t HeapLargestFreeBlock() {
  uint32_t largest = 0;
  for (const auto& [offset, size] : Heap().Free) {
    if (size > largest) largest = size;
  }
  return largest;
}
