// The navigation mesh baked with Recast from a scene's static colliders, as the data Detour
// loads: one tile over the whole level, or square tiles for a large one (tiled_bake).
#pragma once

#include <Recast.h>

#include <cstdint>
#include <memory>

#include "engine/navigation/BakeGeometry.h"
#include "engine/navigation/BakeStatus.h"
#include "engine/navigation/NavMeshCache.h"
#include "platform/Navigation.h"

namespace furtif {

class RecastBuild;

class NavMeshBake {
 public:
  // `geometry` (not empty) must outlive the bake.
  NavMeshBake(const BakeGeometry& geometry, const NavMeshSettings& settings);
  ~NavMeshBake();

  // Stands for the bake's own choices in the cache key (navmesh_cache::keyOf).
  static std::uint64_t layout();

  // Sizes Recast's grid, refusing a level too large for the budget (navigation_limits), naming
  // its widest collider. Before bake, and before looking in the cache: a level refused is
  // refused even when a mesh of it was kept.
  BakeStatus sizeGrid();
  // The mesh into `entry`, whose tiles stay empty when nothing is walkable (no mesh, no fault).
  BakeStatus bake(navmesh_cache::Entry& entry);

 private:
  BakeStatus bakeOneTile(navmesh_cache::Entry& entry);

  const BakeGeometry& geometry_;
  NavMeshSettings settings_;
  rcConfig whole_;
  // A one-tile bake's Recast grids, freed with the bake rather than as soon as the tile is made:
  // freed before the mesh and the crowd are set up, their memory went back to the system and was
  // faulted in again, 3 % of a 60 x 60 level's bake.
  std::unique_ptr<RecastBuild> oneTile_;
};

}  // namespace furtif
