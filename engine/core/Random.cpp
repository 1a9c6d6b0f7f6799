#include "platform/Random.h"

namespace furtif {

float Random::range(float a, float b) {
  // 24 bits fill a float's mantissa; dividing by 2^24 - 1 reaches both ends.
  const std::uint32_t bits = engine_() >> 8;
  const float unit = static_cast<float>(bits) / static_cast<float>((1u << 24) - 1u);
  return a + (b - a) * unit;
}

int Random::range(int a, int b) {
  if (b <= a) return a;
  const std::uint64_t span = static_cast<std::uint64_t>(static_cast<std::int64_t>(b) - a);
  // Rejection keeps every value equally likely.
  const std::uint64_t limit = (std::uint64_t{1} << 32) - ((std::uint64_t{1} << 32) % span);
  std::uint64_t draw;
  do {
    draw = engine_();
  } while (draw >= limit);
  return static_cast<int>(a + static_cast<std::int64_t>(draw % span));
}

}  // namespace furtif
