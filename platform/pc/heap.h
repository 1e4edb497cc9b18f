#pragma once
// A bounded heap with "largest free block", so that "insufficient heap"
// can happen and be tested. The bound is a machine setting (--heap).
#include <cstdint>

// A machine setting, made before the door starts: it empties the heap.
void SetHeapSize(uint32_t bytes);
void* HeapAllocate(uint32_t bytes);  // nullptr when no free block is large enough
void HeapRelease(void* block, uint32_t bytes);
uint32_t HeapLargestFreeBlock();

// The heap's default size when --heap does not set one.
constexpr uint32_t DefaultHeapBytes = 256 * 1024;
