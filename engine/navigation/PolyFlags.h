// The flags the bake gives Detour's polygons, and the queries and the crowd filter on.
#pragma once

namespace furtif::poly_flags {

inline constexpr unsigned short walkable = 1;

}  // namespace furtif::poly_flags
