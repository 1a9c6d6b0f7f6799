/*
 * Checks four-lane float operations against their scalar counterparts, lane by lane. Arithmetic
 * and transposition are compared as bit patterns, while comparisons are checked through the
 * selections, any/all answers and bit masks built from them.
 */
#include "platform/Float4.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

namespace furtif {
namespace {

constexpr float nan = std::numeric_limits<float>::quiet_NaN();

// The lanes of the vector code stand for scalar expressions: they must give the same bits,
// the odd cases included (signed zeros, NaNs, the order std::min and std::max pick in).
TEST(Float4, LanesGiveTheScalarBits) {
  // Read in pairs with the array below: zeros of opposite sign both ways round, NaN on either
  // side, equal values, and very large and subnormal numbers.
  const float as[] = {0.0f, -0.0f, 1.5f, nan, -3.0f, 2.0f, 1e-40f, 7.0f};
  const float bs[] = {-0.0f, 0.0f, nan, 1.5f, -3.0f, 1e30f, 1e-38f, 0.1f};
  for (int first = 0; first < 8; first += 4) {
    const Float4 a = load4(as + first);
    const Float4 b = load4(bs + first);
    const Float4 lo = min4(a, b), hi = max4(a, b), root = sqrt4(abs4(b)), quotient = a / b;
    for (int lane = 0; lane < 4; ++lane) {
      const float x = as[first + lane], y = bs[first + lane];
      SCOPED_TRACE(testing::Message() << x << " and " << y);
      // Bits are compared because == takes 0 and -0 as equal and NaN as unequal to itself.
      // Argument order matters too: std::min(1.5, NaN) gives 1.5, but std::min(NaN, 1.5) gives
      // NaN.
      EXPECT_EQ(std::bit_cast<std::uint32_t>(lo[lane]), std::bit_cast<std::uint32_t>(std::min(x, y)));
      EXPECT_EQ(std::bit_cast<std::uint32_t>(hi[lane]), std::bit_cast<std::uint32_t>(std::max(x, y)));
      EXPECT_EQ(std::bit_cast<std::uint32_t>(root[lane]), std::bit_cast<std::uint32_t>(std::sqrt(std::fabs(y))));
      EXPECT_EQ(std::bit_cast<std::uint32_t>(quotient[lane]), std::bit_cast<std::uint32_t>(x / y));
    }
  }
}

TEST(Float4, SelectAnyAndAllFollowTheLanes) {
  const Float4 a{1.0f, 2.0f, 3.0f, 4.0f};
  const Float4 b{4.0f, 3.0f, 2.0f, 1.0f};
  // The mask holds in lanes 0 and 1, so the pick is 1, 2 from a and then 2, 1 from b.
  const Float4 picked = select4(a < b, a, b);
  for (int lane = 0; lane < 4; ++lane) EXPECT_EQ(picked[lane], std::min(a[lane], b[lane]));
  EXPECT_TRUE(any4(a < b));
  EXPECT_FALSE(all4(a < b));
  EXPECT_TRUE(all4(a < splat4(5.0f)));
  // Lane 0 is the lowest bit, so lanes 0 and 1 give 0b0011.
  EXPECT_EQ(laneBits(a < b), 0b0011u);
  EXPECT_EQ(laneBits(a > splat4(1.5f)), 0b1110u);
  EXPECT_FALSE(any4(a > splat4(5.0f)));
  float out[4];
  store4(out, picked);
  EXPECT_EQ(out[3], 1.0f);
}

TEST(Float4, TransposeTurnsRowsIntoColumnsBitForBit) {
  Float4 rows[4];
  for (int row = 0; row < 4; ++row) {
    // Each lane gets its own number, so a misplaced one shows.
    for (int lane = 0; lane < 4; ++lane) rows[row][lane] = static_cast<float>(10 * row + lane);
  }
  rows[2][1] = -0.0f;
  rows[3][0] = nan;
  // The transpose overwrites its arguments, so the originals are copied first.
  const Float4 before[4] = {rows[0], rows[1], rows[2], rows[3]};
  transpose4(rows[0], rows[1], rows[2], rows[3]);
  for (int row = 0; row < 4; ++row) {
    for (int lane = 0; lane < 4; ++lane) {
      SCOPED_TRACE(testing::Message() << "row " << row << " lane " << lane);
      EXPECT_EQ(std::bit_cast<std::uint32_t>(rows[row][lane]), std::bit_cast<std::uint32_t>(before[lane][row]));
    }
  }
  // The -0 from row 2, lane 1 lands here with only its sign bit set.
  EXPECT_EQ(std::bit_cast<std::uint32_t>(rows[1][2]), 0x80000000u);
  EXPECT_TRUE(std::isnan(rows[0][3]));
}

}  // namespace
}  // namespace furtif
