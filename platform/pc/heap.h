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

// True in a build with AddressSanitizer, which then sees every block's
// bounds and the free space of the heap.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool HeapGuardedBySanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool HeapGuardedBySanitizer = true;
#else
constexpr bool HeapGuardedBySanitizer = false;
#endif
#else
constexpr bool HeapGuardedBySanitizer = false;
#endif
