/*
 * Turns collider triangles into the polygons of a walkable surface and packs them as Detour tile
 * data. recastConfigOf converts the settings from world units to cells, and sizeGrid adds the
 * bounds and cell counts, which must be in the configuration before a RecastBuild is made from it.
 * build then runs three stages in a fixed order, each reading what the one before left in the
 * members, and stops at the first failure. buildTile adds the conversion for Detour.
 */
#include "engine/navigation/RecastBuild.h"

#include <DetourAlloc.h>
#include <DetourNavMeshBuilder.h>
#include <glm/gtc/type_ptr.hpp>

#include <cmath>
#include <string>

#include "engine/navigation/BakeLimits.h"
#include "engine/navigation/PolyFlags.h"

namespace furtif {

rcConfig recastConfigOf(const NavMeshSettings& s) {
  rcConfig cfg{};
  cfg.cs = s.cellSize;
  cfg.ch = s.cellHeight;
  cfg.walkableSlopeAngle = s.agentSlope;
  // Height and radius round up and climb rounds down, so rounding never lets an agent through
  // where its real size would not fit. With cells of 0.25, a height of 1.9 becomes 8 cells, a
  // radius of 0.6 becomes 3, and a climb of 0.6 becomes 2.
  cfg.walkableHeight = static_cast<int>(std::ceil(s.agentHeight / cfg.ch));
  cfg.walkableClimb = static_cast<int>(std::floor(s.agentClimb / cfg.ch));
  cfg.walkableRadius = static_cast<int>(std::ceil(s.agentRadius / cfg.cs));
  // Twelve world units in cells: 48 at a cell size of 0.25.
  cfg.maxEdgeLen = static_cast<int>(12.0f / cfg.cs);
  cfg.maxSimplificationError = 1.3f;
  // Region areas are counted in cells, so the ground they cover grows with the square of the cell
  // size. Isolated regions under 64 cells are dropped, and those under 400 are merged into a
  // neighbour where possible.
  cfg.minRegionArea = 8 * 8;
  cfg.mergeRegionArea = 20 * 20;
  cfg.maxVertsPerPoly = 6;
  cfg.detailSampleDist = cfg.cs * 6.0f;
  cfg.detailSampleMaxError = cfg.ch;
  return cfg;
}

BakeStatus sizeGrid(const BakeGeometry& geometry, rcConfig& cfg) {
  // Needs at least one vertex, and geometry.widest must be set, since the advice text reads it
  // even when the grid fits.
  rcCalcBounds(glm::value_ptr(geometry.vertices[0]), static_cast<int>(geometry.vertices.size()), cfg.bmin, cfg.bmax);
  // Counted in doubles so that a huge level is refused before the casts to int below, which could
  // not hold its count. The extra cell leaves room at the far edge: an extent of 10 at 0.25 gives
  // 41 cells, not 40.
  const double width = std::ceil((static_cast<double>(cfg.bmax[0]) - cfg.bmin[0]) / cfg.cs) + 1.0;
  const double depth = std::ceil((static_cast<double>(cfg.bmax[2]) - cfg.bmin[2]) / cfg.cs) + 1.0;
  const double layers = (static_cast<double>(cfg.bmax[1]) - cfg.bmin[1]) / cfg.ch;
  const std::string advice = "; raise navigation.cellSize or make the level smaller (largest: " +
                             describeCollider(*geometry.widest) + ")";
  if (width * depth > static_cast<double>(navigation_limits::maxGridCells)) {
    return BakeStatus::refused(*geometry.widest, "the bake needs " + formatBakeNumber(width) + " x " +
                                                     formatBakeNumber(depth) + " cells, more than its budget of " +
                                                     std::to_string(navigation_limits::maxGridCells) + advice);
  }
  // A span stores its heights in a few bits, and Recast clamps what lies above this maximum, which
  // would flatten the top of the level.
  if (layers > RC_SPAN_MAX_HEIGHT) {
    return BakeStatus::refused(*geometry.widest, "the bake spans " + formatBakeNumber(layers) +
                                                     " cells of height, more than " +
                                                     std::to_string(RC_SPAN_MAX_HEIGHT) +
                                                     "; raise navigation.cellHeight or make the level flatter");
  }
  cfg.width = static_cast<int>(width);
  cfg.height = static_cast<int>(depth);
  return BakeStatus::success();
}

BakeStatus RecastBuild::build(const std::vector<Vector3>& vertices, const std::vector<int>& indices) {
  if (BakeStatus status = rasterize(vertices, indices); !status.ok()) return status;
  if (BakeStatus status = buildRegions(); !status.ok()) return status;
  return buildPolygons();
}

BakeStatus RecastBuild::rasterize(const std::vector<Vector3>& vertices, const std::vector<int>& indices) {
  solid_.reset(rcAllocHeightfield());
  const int vertexCount = static_cast<int>(vertices.size());
  const int triangleCount = static_cast<int>(indices.size() / 3);
  // Zero means not walkable. Marking changes only the triangles within the slope limit; steep ones
  // keep the zero but are still rasterized, so they block the way as obstacles.
  std::vector<unsigned char> areas(triangleCount, 0);
  if (!solid_ || !rcCreateHeightfield(&context_, *solid_, cfg_.width, cfg_.height, cfg_.bmin, cfg_.bmax, cfg_.cs,
                                      cfg_.ch)) {
    return BakeStatus::failed("bake failed: no memory for the height field");
  }
  rcMarkWalkableTriangles(&context_, cfg_.walkableSlopeAngle, glm::value_ptr(vertices[0]), vertexCount, indices.data(),
                          triangleCount, areas.data());
  if (!rcRasterizeTriangles(&context_, glm::value_ptr(vertices[0]), vertexCount, indices.data(), areas.data(), triangleCount,
                            *solid_, cfg_.walkableClimb)) {
    return BakeStatus::failed("bake failed while rasterizing the colliders");
  }
  // This filter makes low steps walkable, while the next two take walkability away at ledges and
  // under low ceilings. Run after them, it could bring back spans they had removed.
  rcFilterLowHangingWalkableObstacles(&context_, cfg_.walkableClimb, *solid_);
  rcFilterLedgeSpans(&context_, cfg_.walkableHeight, cfg_.walkableClimb, *solid_);
  rcFilterWalkableLowHeightSpans(&context_, cfg_.walkableHeight, *solid_);
  return BakeStatus::success();
}

BakeStatus RecastBuild::buildRegions() {
  compact_.reset(rcAllocCompactHeightfield());
  // The chain stops at the first failure, as each step works on the result of the one before.
  // Erosion takes the agent's radius off the walkable edges, so that the agent can later be
  // treated as a point, and region growing needs the distance field.
  const bool ok = compact_ &&
                  rcBuildCompactHeightfield(&context_, cfg_.walkableHeight, cfg_.walkableClimb, *solid_, *compact_) &&
                  rcErodeWalkableArea(&context_, cfg_.walkableRadius, *compact_) &&
                  rcBuildDistanceField(&context_, *compact_) &&
                  rcBuildRegions(&context_, *compact_, cfg_.borderSize, cfg_.minRegionArea, cfg_.mergeRegionArea);
  // The compact field replaces the solid one, whose memory is released here on failure as well.
  // compact_ stays, because both the contours and the detail mesh read it.
  solid_.reset();
  return ok ? BakeStatus::success() : BakeStatus::failed("bake failed while building regions");
}

BakeStatus RecastBuild::buildPolygons() {
  contours_.reset(rcAllocContourSet());
  if (!contours_ || !rcBuildContours(&context_, *compact_, cfg_.maxSimplificationError, cfg_.maxEdgeLen, *contours_)) {
    return BakeStatus::failed("bake failed while tracing contours");
  }
  polyMesh_.reset(rcAllocPolyMesh());
  if (!polyMesh_ || !rcBuildPolyMesh(&context_, *contours_, cfg_.maxVertsPerPoly, *polyMesh_)) {
    return BakeStatus::failed("bake failed while building polygons");
  }
  detail_.reset(rcAllocPolyMeshDetail());
  if (!detail_ || !rcBuildPolyMeshDetail(&context_, *polyMesh_, *compact_, cfg_.detailSampleDist,
                                         cfg_.detailSampleMaxError, *detail_)) {
    return BakeStatus::failed("bake failed while building the detail mesh");
  }
  // Vertex indices are 16 bits wide and 0xffff marks an unused corner, so the count has to stay
  // below it.
  if (polyMesh_->nverts >= 0xffff) return BakeStatus::failed("bake failed: too many vertices; raise cellSize");
  for (int i = 0; i < polyMesh_->npolys; ++i) {
    // Recast leaves the flags for the caller to fill. The query filter accepts only polygons with
    // the walkable flag, so without this step no search would find any.
    polyMesh_->flags[i] = polyMesh_->areas[i] == RC_WALKABLE_AREA ? poly_flags::walkable : 0;
  }
  return BakeStatus::success();
}

BakeStatus RecastBuild::buildTile(const std::vector<Vector3>& vertices, const std::vector<int>& indices,
                                  const NavMeshSettings& settings, int tx, int ty, std::vector<unsigned char>& out) {
  if (BakeStatus status = build(vertices, indices); !status.ok()) return status;
  // Detour refuses to build data without polygons, so an empty tile returns here as a success
  // instead of becoming an error.
  if (polygonCount() == 0) return BakeStatus::success();
  if (!detourTileData(settings, tx, ty, out)) return BakeStatus::failed("bake failed (Detour data)");
  return BakeStatus::success();
}

bool RecastBuild::detourTileData(const NavMeshSettings& settings, int tx, int ty,
                                 std::vector<unsigned char>& out) const {
  const rcPolyMesh& pmesh = *polyMesh_;
  const rcPolyMeshDetail& dmesh = *detail_;
  dtNavMeshCreateParams params{};
  params.verts = pmesh.verts;
  params.vertCount = pmesh.nverts;
  params.polys = pmesh.polys;
  params.polyAreas = pmesh.areas;
  params.polyFlags = pmesh.flags;
  params.polyCount = pmesh.npolys;
  params.nvp = pmesh.nvp;
  params.detailMeshes = dmesh.meshes;
  params.detailVerts = dmesh.verts;
  params.detailVertsCount = dmesh.nverts;
  params.detailTris = dmesh.tris;
  params.detailTriCount = dmesh.ntris;
  // These three are in world units, unlike the cell counts of the same names in cfg_.
  params.walkableHeight = settings.agentHeight;
  params.walkableRadius = settings.agentRadius;
  params.walkableClimb = settings.agentClimb;
  params.tileX = tx;
  params.tileY = ty;
  // Taken from the polygon mesh rather than cfg_, because Recast has already cut the configured
  // border off these bounds.
  rcVcopy(params.bmin, pmesh.bmin);
  rcVcopy(params.bmax, pmesh.bmax);
  params.cs = cfg_.cs;
  params.ch = cfg_.ch;
  params.buildBvTree = true;
  unsigned char* navData = nullptr;
  int navDataSize = 0;
  if (!dtCreateNavMeshData(&params, &navData, &navDataSize)) return false;
  // Copied because Detour allocated the data with its own allocator; that buffer has to go back
  // through dtFree.
  out.assign(navData, navData + navDataSize);
  dtFree(navData);
  return true;
}

}  // namespace furtif
