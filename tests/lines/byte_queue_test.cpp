// The byte queue every line keeps its waiting bytes in: order kept across
// the letting go of taken bytes, whatever the pattern of adds and takes.
#include "platform/lines/base/byte_queue.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(ByteQueue, KeepsOrderThroughAddsAndTakesOfEverySize) {
  const struct {
    const char* Name;
    size_t AddEach, DropEach;
    bool ByteByByte = false;  // each byte its own add, into the room first (as a line sends)
  } cases[] = {
      {"a byte at a time", 1, 1},
      {"never quite empties", 3000, 2999},
      {"large adds, small takes", 10000, 7},
      {"small adds, large takes", 5, 9000},
      {"byte by byte, never quite empties", 3000, 2999, true},
      {"byte by byte, small takes", 700, 3, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    ByteQueue queue;
    std::string model;
    size_t next = 0;
    for (int round = 0; round < 300; ++round) {
      std::string bytes;
      for (size_t i = 0; i < c.AddEach; ++i) bytes.push_back(static_cast<char>(next++ % 251));
      if (c.ByteByByte) {
        for (char b : bytes) {
          if (!queue.AddWithinRoom(static_cast<uint8_t>(b))) queue.Add(static_cast<uint8_t>(b));
        }
      } else {
        queue.Add(bytes);
      }
      model += bytes;
      size_t drop = std::min(c.DropEach, model.size());
      ASSERT_EQ(queue.Size(), model.size());
      ASSERT_EQ(std::string(reinterpret_cast<const char*>(queue.Data()), drop),
                model.substr(0, drop));
      queue.Drop(drop);
      model.erase(0, drop);
    }
    uint8_t b = 0;
    for (char expected : model) {
      ASSERT_TRUE(queue.Take(b));
      ASSERT_EQ(b, static_cast<uint8_t>(expected));
    }
    EXPECT_TRUE(queue.Empty());
    EXPECT_FALSE(queue.Take(b));
  }
}

}  // namespace
