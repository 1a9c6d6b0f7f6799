// What the bake takes at most (docs/limits.md): past these it refuses the scene, naming a
// collider, instead of letting Recast overflow its grid arithmetic or eat the machine.
#pragma once

namespace furtif::navigation_limits {

// Any corner of a static collider, on each axis, in world units.
inline constexpr float maxCoordinate = 10000.0f;
// Grid columns (width x depth in cells), 200 x 200 units at the default cell size: at most
// about 0.7 s and 90 MB of bake on a desktop machine (optimised build).
inline constexpr long long maxGridCells = 1'000'000;

}  // namespace furtif::navigation_limits
