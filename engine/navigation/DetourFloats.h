// Recast and Detour take and give points as three floats.
#pragma once

#include "platform/Math.h"

namespace furtif {

inline const float* floatsOf(const Vector3& v) { return &v.x; }
inline Vector3 vectorOfFloats(const float* p) { return {p[0], p[1], p[2]}; }

}  // namespace furtif
