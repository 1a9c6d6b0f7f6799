// The world's one seeded generator: the same seed gives the same sequence on every machine.
#pragma once

#include <cstdint>
#include <random>

namespace furtif {

class Random {
 public:
  explicit Random(std::uint32_t seed = 1) : engine_(seed) {}

  void reseed(std::uint32_t seed) { engine_.seed(seed); }
  // Uniform in [a, b], both ends included.
  float range(float a, float b);
  // Uniform in [a, b); gives a when b <= a.
  int range(int a, int b);
  // Uniform in [0, 1].
  float value() { return range(0.0f, 1.0f); }

 private:
  std::mt19937 engine_;
};

}  // namespace furtif
