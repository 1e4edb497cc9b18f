#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <vector>

#include "platform/pc/clock.h"
#include "platform/pc/heap.h"
#include "platform/pc/machine_reset.h"
#include "platform/pc/random.h"

namespace {

class HeapTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetMachineForTests(); }
  void TearDown() override { ResetMachineForTests(); }
};

TEST_F(HeapTest, LargestFreeBlockFollowsAllocationAndCoalescing) {
  EXPECT_EQ(HeapLargestFreeBlock(), 256u * 1024);
  SetHeapSize(10000);
  void* a = HeapAllocate(4096);
  void* b = HeapAllocate(2000);
  void* c = HeapAllocate(3000);
  ASSERT_TRUE(a && b && c);
  EXPECT_EQ(HeapLargestFreeBlock(), 904u);
  std::memset(a, 0xAA, 4096);
  std::memset(c, 0xCC, 3000);

  HeapRelease(b, 2000);
  EXPECT_EQ(HeapLargestFreeBlock(), 2000u) << "a hole between two blocks";
  EXPECT_EQ(HeapAllocate(2001), nullptr);
  HeapRelease(a, 4096);
  EXPECT_EQ(HeapLargestFreeBlock(), 6096u) << "hole joined with its left neighbour";
  HeapRelease(c, 3000);
  EXPECT_EQ(HeapLargestFreeBlock(), 10000u) << "and with both";
}

TEST_F(HeapTest, RingsThatDoNotFitTogetherAreRefused) {
  // Room for the 4096-byte input ring but not for a 2-byte output ring too.
  SetHeapSize(4097);
  void* in = HeapAllocate(4096);
  ASSERT_NE(in, nullptr);
  EXPECT_EQ(HeapLargestFreeBlock(), 1u);
  EXPECT_EQ(HeapAllocate(2), nullptr);
  HeapRelease(in, 4096);
  EXPECT_EQ(HeapLargestFreeBlock(), 4097u);
}

TEST_F(HeapTest, BadReleasesChangeNothing) {
  SetHeapSize(1000);
  void* a = HeapAllocate(100);
  uint8_t outside[8];
  HeapRelease(nullptr, 10);
  HeapRelease(outside, 8);
  HeapRelease(a, 50);  // wrong size
  HeapRelease(static_cast<uint8_t*>(a) + 1, 99);
  EXPECT_EQ(HeapLargestFreeBlock(), 900u);
  HeapRelease(a, 100);
  HeapRelease(a, 100);  // twice
  EXPECT_EQ(HeapLargestFreeBlock(), 1000u);
  EXPECT_EQ(HeapAllocate(0), nullptr);
  EXPECT_EQ(HeapAllocate(0xFFFFFFFFu), nullptr);
}

// Under AddressSanitizer a write one byte past a block, or into free space,
// is reported instead of landing in a neighbouring block.
TEST_F(HeapTest, SanitizerReportsAWritePastABlock) {
  if (!HeapGuardedBySanitizer) GTEST_SKIP() << "needs a build with AddressSanitizer";
  SetHeapSize(1000);
  volatile uint8_t* ring = static_cast<uint8_t*>(HeapAllocate(100));
  volatile uint8_t* next = static_cast<uint8_t*>(HeapAllocate(100));
  ring[99] = 1;
  next[0] = 1;
  EXPECT_DEATH(ring[100] = 1, "use-after-poison");
  HeapRelease(const_cast<uint8_t*>(next), 100);
  EXPECT_DEATH(next[0] = 1, "use-after-poison");
}

TEST(RandomTest, FixedSeedRepeatsAndDrawsStayInRange) {
  ResetMachineForTests();
  EXPECT_EQ(Random(0), 0u);
  EXPECT_EQ(Random(1), 0u);
  SetRandomSeed(1234);
  Randomize();
  std::vector<uint32_t> first;
  for (int i = 0; i < 100; ++i) first.push_back(Random(347));
  Randomize();
  for (int i = 0; i < 100; ++i) EXPECT_EQ(Random(347), first[i]);
  for (uint32_t v : first) EXPECT_LT(v, 347u);
  EXPECT_GT(std::set<uint32_t>(first.begin(), first.end()).size(), 50u);
  ResetMachineForTests();
}

TEST(RandomTest, DrawsAreUniformWithoutModuloBias) {
  ResetMachineForTests();
  SetRandomSeed(99);
  Randomize();
  // 3 * 2^30 favours the low third by a whole part in three when taken modulo 3.
  const uint32_t n = 3u << 30;
  int low = 0;
  const int draws = 30000;
  for (int i = 0; i < draws; ++i) {
    if (Random(n) < n / 3) ++low;
  }
  EXPECT_NEAR(low, draws / 3, draws / 50);
  ResetMachineForTests();
}

TEST(RandomTest, RandomizeSeedsFromTheTimeOfDay) {
  ResetMachineForTests();
  UseVirtualClock(3600, 2026, 1, 1);
  Randomize();
  uint32_t a = Random(1u << 31);
  Randomize();
  EXPECT_EQ(Random(1u << 31), a) << "same time of day, same stream";
  ClockAdvance(10);
  Randomize();
  EXPECT_NE(Random(1u << 31), a);
  ResetMachineForTests();
}

}  // namespace
