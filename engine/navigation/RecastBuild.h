// One grid through Recast's pipeline: the triangles rasterized into a height field, its
// walkable spans grown into regions, their contours traced into polygons with a detail mesh,
// and those turned into the data of one Detour tile.
#pragma once

#include <Recast.h>

#include <memory>
#include <vector>

#include "engine/navigation/BakeGeometry.h"
#include "engine/navigation/BakeStatus.h"
#include "platform/Navigation.h"

namespace furtif {

// Recast's configuration for the settings; the grid's bounds and size are left to sizeGrid.
rcConfig recastConfigOf(const NavMeshSettings& settings);
// The grid the geometry needs, checked against navigation_limits' cell budget before Recast
// allocates it.
BakeStatus sizeGrid(const BakeGeometry& geometry, rcConfig& cfg);

class RecastBuild {
 public:
  explicit RecastBuild(const rcConfig& cfg) : cfg_(cfg) {}

  // The polygons of these triangles (indices into `vertices`) over the configured grid.
  BakeStatus build(const std::vector<Vector3>& vertices, const std::vector<int>& indices);
  // Of a successful build; 0 when nothing is walkable.
  int polygonCount() const { return polyMesh_ ? polyMesh_->npolys : 0; }
  // Builds these triangles, then their polygons as the data of Detour tile (tx, ty) into `out`,
  // left empty when nothing is walkable.
  BakeStatus buildTile(const std::vector<Vector3>& vertices, const std::vector<int>& indices,
                       const NavMeshSettings& settings, int tx, int ty, std::vector<unsigned char>& out);

 private:
  struct HeightfieldDeleter {
    void operator()(rcHeightfield* h) const { rcFreeHeightField(h); }
  };
  struct CompactDeleter {
    void operator()(rcCompactHeightfield* h) const { rcFreeCompactHeightfield(h); }
  };
  struct ContourDeleter {
    void operator()(rcContourSet* c) const { rcFreeContourSet(c); }
  };
  struct PolyMeshDeleter {
    void operator()(rcPolyMesh* m) const { rcFreePolyMesh(m); }
  };
  struct DetailDeleter {
    void operator()(rcPolyMeshDetail* m) const { rcFreePolyMeshDetail(m); }
  };

  BakeStatus rasterize(const std::vector<Vector3>& vertices, const std::vector<int>& indices);
  BakeStatus buildRegions();
  BakeStatus buildPolygons();
  // Detour's data for the built polygons as tile (tx, ty); false when Detour refuses them.
  bool detourTileData(const NavMeshSettings& settings, int tx, int ty, std::vector<unsigned char>& out) const;

  rcContext context_{false};
  rcConfig cfg_;
  std::unique_ptr<rcHeightfield, HeightfieldDeleter> solid_;
  std::unique_ptr<rcCompactHeightfield, CompactDeleter> compact_;
  std::unique_ptr<rcContourSet, ContourDeleter> contours_;
  std::unique_ptr<rcPolyMesh, PolyMeshDeleter> polyMesh_;
  std::unique_ptr<rcPolyMeshDetail, DetailDeleter> detail_;
};

}  // namespace furtif
