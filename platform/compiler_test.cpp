#include "platform/compiler.h"

#include <gtest/gtest.h>

#include <limits>

namespace orv {

TEST(CompilerTest, AddOverflowsOnlyBeyondTheRange) {
  constexpr int64_t kMost = std::numeric_limits<int64_t>::max();
  constexpr int64_t kLeast = std::numeric_limits<int64_t>::min();
  int64_t sum = 0;
  EXPECT_FALSE(AddOverflows(40, 2, &sum));
  EXPECT_EQ(sum, 42);
  EXPECT_FALSE(AddOverflows(kMost, -1, &sum));
  EXPECT_EQ(sum, kMost - 1);
  EXPECT_FALSE(AddOverflows(kMost - 1, 1, &sum));
  EXPECT_EQ(sum, kMost);
  EXPECT_FALSE(AddOverflows(kLeast + 1, -1, &sum));
  EXPECT_EQ(sum, kLeast);
  EXPECT_TRUE(AddOverflows(kMost, 1, &sum));
  EXPECT_TRUE(AddOverflows(kLeast, -1, &sum));
  EXPECT_TRUE(AddOverflows(kMost, kMost, &sum));
}

TEST(CompilerTest, LanesSaturateEachOnItsOwn) {
  EXPECT_EQ(AddSaturated16x4(0x0001000200030004u, 0x0010002000300040u), 0x0011002200330044u);
  EXPECT_EQ(AddSaturated16x4(0xFFFF0001FFF00005u, 0x0001FFFF00200003u), 0xFFFFFFFFFFFF0008u);
  EXPECT_EQ(AddSaturated16x4(0x7FFF00000000FFFEu, 0x8000FFFF00000001u), 0xFFFFFFFF0000FFFFu);
  EXPECT_EQ(AddSaturated16x4(0, 0), 0u);
}

}  // namespace orv
