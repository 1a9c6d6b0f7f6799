// Points compared bit for bit: -0 and 0 differ, and a NaN equals its own bits.
#pragma once

#include <cstring>
#include <vector>

#include "platform/Math.h"

namespace furtif::test {

inline bool sameBits(const std::vector<Vector3>& a, const std::vector<Vector3>& b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(Vector3)) == 0;
}

}  // namespace furtif::test
