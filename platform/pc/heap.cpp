#include "platform/pc/heap.h"

#include <sanitizer/asan_interface.h>

#include <cstdlib>
#include <map>
#include <memory>

namespace {

// Blocks are exact byte counts (the rings are bytes), so a test can fill the
// heap to the byte. Under AddressSanitizer each block stands at twice its
// heap offset, so every block is followed by a poisoned gap at least its own
// size: a ring that runs one byte past its block is reported, not written
// into its neighbour. Free space is poisoned too.
constexpr uint32_t Spread = HeapGuardedBySanitizer ? 2 : 1;

struct FreeArena {
  void operator()(uint8_t* arena) const { std::free(arena); }
};

struct HeapState {
  // Zeroed by calloc, which leaves the pages of a large arena to the system
  // until a block is written: a node holds in memory only the part of the
  // heap its rings use.
  std::unique_ptr<uint8_t[], FreeArena> Arena;
  size_t ArenaBytes = 0;
  std::map<uint32_t, uint32_t> Free;  // offset -> size, in address order
  std::map<uint32_t, uint32_t> Used;  // offset -> size
  bool Ready = false;
};

uint8_t* BlockAt(HeapState& heap, uint32_t offset) {
  return heap.Arena.get() + size_t(offset) * Spread;
}

void Reset(HeapState& heap, uint32_t bytes) {
  ASAN_UNPOISON_MEMORY_REGION(heap.Arena.get(), heap.ArenaBytes);
  heap.Arena.reset();
  heap.ArenaBytes = size_t(bytes) * Spread;
  heap.Arena.reset(static_cast<uint8_t*>(std::calloc(heap.ArenaBytes ? heap.ArenaBytes : 1, 1)));
  if (!heap.Arena) std::abort();  // the host cannot give the machine its memory
  ASAN_POISON_MEMORY_REGION(heap.Arena.get(), heap.ArenaBytes);
  heap.Free.clear();
  heap.Used.clear();
  if (bytes > 0) heap.Free[0] = bytes;
  heap.Ready = true;
}

HeapState& Heap() {
  static HeapState heap;
  if (!heap.Ready) Reset(heap, DefaultHeapBytes);
  return heap;
}

}  // namespace

void SetHeapSize(uint32_t bytes) {
  Reset(Heap(), bytes);
}

void* HeapAllocate(uint32_t bytes) {
  if (bytes == 0) return nullptr;
  HeapState& heap = Heap();
  for (auto it = heap.Free.begin(); it != heap.Free.end(); ++it) {
    if (it->second < bytes) continue;
    uint32_t offset = it->first;
    uint32_t left = it->second - bytes;
    heap.Free.erase(it);
    if (left > 0) heap.Free[offset + bytes] = left;
    heap.Used[offset] = bytes;
    uint8_t* block = BlockAt(heap, offset);
    ASAN_UNPOISON_MEMORY_REGION(block, bytes);
    return block;
  }
  return nullptr;
}

void HeapRelease(void* block, uint32_t bytes) {
  if (!block) return;
  HeapState& heap = Heap();
  uint8_t* p = static_cast<uint8_t*>(block);
  if (p < heap.Arena.get() || p >= heap.Arena.get() + heap.ArenaBytes) return;
  size_t place = size_t(p - heap.Arena.get());
  if (place % Spread != 0) return;
  uint32_t offset = uint32_t(place / Spread);
  auto used = heap.Used.find(offset);
  // A block that was never handed out, or a size that does not match it,
  // is refused rather than allowed to corrupt the free list.
  if (used == heap.Used.end() || used->second != bytes) return;
  uint32_t size = used->second;
  heap.Used.erase(used);
  ASAN_POISON_MEMORY_REGION(p, size);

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
