// A large level baked in square tiles, all at once on every core.
#pragma once

#include <Recast.h>

#include <cstdint>

#include "engine/navigation/BakeGeometry.h"
#include "engine/navigation/BakeStatus.h"
#include "engine/navigation/NavMeshCache.h"
#include "platform/Navigation.h"

namespace furtif::tiled_bake {

// Levels whose grid is larger than this are baked in square tiles of tileCells; smaller ones (up
// to 100 x 100 units at the default cell size, every level shipped so far) stay one tile.
inline constexpr long long tiledAboveCells = 500LL * 500LL;
inline constexpr int tileCells = 128;
// What the cache key takes of this tiling, so that a change of it never hands out a mesh baked
// the other way.
inline constexpr std::uint64_t layout = (static_cast<std::uint64_t>(tiledAboveCells) << 16) | tileCells;

inline bool isTiled(const rcConfig& whole) { return static_cast<long long>(whole.width) * whole.height > tiledAboveCells; }

// The tiles of the grid `whole` (sized by sizeGrid) into `entry`, in tile order; no tile when
// nothing is walkable.
BakeStatus bake(const BakeGeometry& geometry, const NavMeshSettings& settings, const rcConfig& whole,
                navmesh_cache::Entry& entry);

}  // namespace furtif::tiled_bake
