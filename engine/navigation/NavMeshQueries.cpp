/*
 * Loads baked tiles into a Detour mesh and answers position and path questions on it. Questions
 * about points first snap them to a polygon through nearestPoly, then search from that polygon
 * with the one shared filter. Searches work in the lifted mesh's coordinates; samplePosition,
 * calculatePath and draw lower their results by the surface drop, while nearestPoly and
 * nearestReachable hand out lifted points. install has to succeed before any path is asked for.
 */
#include "engine/navigation/NavMeshQueries.h"

#include <DetourAlloc.h>
#include <glm/gtc/type_ptr.hpp>

#include <algorithm>
#include <cstring>

#include "engine/navigation/PolyFlags.h"
#include "platform/DebugDraw.h"

namespace furtif {

namespace {

// Caps the polygons of a path and also the corners of its straightened form. A longer route keeps
// its first 256 polygons and so ends short of its target.
constexpr int kMaxPathPolys = 256;

}  // namespace

NavMeshQueries::NavMeshQueries(const NavMeshSettings& settings) : settings_(settings) {
  filter_.setIncludeFlags(poly_flags::walkable);
  filter_.setExcludeFlags(0);
}

void NavMeshQueries::clear() {
  // The query holds a plain pointer to the mesh, so it goes first.
  query_.reset();
  navMesh_.reset();
  islands_.clear();
  polygonCount_ = 0;
}

BakeStatus NavMeshQueries::install(const navmesh_cache::Entry& entry) {
  // A cache file is outside input: its parameters are copied into Detour's struct only at its size.
  if (entry.params.size() != sizeof(dtNavMeshParams)) {
    return BakeStatus::failed("bake failed: mesh parameters of the wrong size");
  }
  if (entry.tiles.empty()) return BakeStatus::failed("bake failed: a mesh without tiles");
  dtNavMeshParams params{};
  std::memcpy(&params, entry.params.data(), sizeof params);
  // Mesh and query are built in locals; the members change only once every step has succeeded.
  std::unique_ptr<dtNavMesh, NavMeshDeleter> mesh(dtAllocNavMesh());
  if (!mesh || dtStatusFailed(mesh->init(&params))) return BakeStatus::failed("bake failed (Detour init)");
  for (const auto& tile : entry.tiles) {
    const int size = static_cast<int>(tile.size());
    // DT_TILE_FREE_DATA makes the mesh release the tile with dtFree, so it needs its own dtAlloc
    // copy rather than the entry's memory. When addTile fails, ownership stays here and the copy
    // is freed by hand.
    auto* data = static_cast<unsigned char*>(dtAlloc(tile.size(), DT_ALLOC_PERM));
    if (!data) return BakeStatus::failed("bake failed: no memory for the mesh");
    std::memcpy(data, tile.data(), tile.size());
    if (dtStatusFailed(mesh->addTile(data, size, DT_TILE_FREE_DATA, 0, nullptr))) {
      dtFree(data);
      return BakeStatus::failed("bake failed (Detour tile)");
    }
  }
  std::unique_ptr<dtNavMeshQuery, QueryDeleter> query(dtAllocNavMeshQuery());
  if (!query || dtStatusFailed(query->init(mesh.get(), 4096))) return BakeStatus::failed("bake failed (Detour query)");
  // Moving the pointer leaves the mesh at its address, so the query initialised on it stays valid.
  navMesh_ = std::move(mesh);
  query_ = std::move(query);
  polygonCount_ = entry.polygonCount;
  surfaceDrop_ = entry.surfaceDrop;
  islands_.label(*navMesh_);
  return BakeStatus::success();
}

bool NavMeshQueries::nearestPoly(Vector3 point, float maxDistance, dtPolyRef& ref, Vector3& nearest) const {
  ref = 0;
  if (!query_) return false;
  // The small box comes first because it touches few polygons. A maxDistance of 5 tries 2, then 5,
  // and stops; one of 100 tries 2, 8 and 32, and no wider.
  for (float reach : {2.0f, 8.0f, 32.0f}) {
    float r = std::min(reach, maxDistance);
    float extents[3] = {r, std::max(r, settings_.agentHeight * 2.0f), r};
    float found[3];
    if (dtStatusSucceed(query_->findNearestPoly(glm::value_ptr(point), extents, &filter_, &ref, found)) && ref) {
      nearest = glm::make_vec3(found);
      // In the last box a hit counts even when it lies beyond maxDistance, which the box's corners
      // and its taller vertical reach allow. Callers that need the exact limit measure again, as
      // samplePosition does.
      if (glm::length(nearest - point) <= maxDistance + 1e-4f || r >= maxDistance) return true;
    }
    if (r >= maxDistance) break;
  }
  return ref != 0;
}

std::optional<Vector3> NavMeshQueries::samplePosition(Vector3 point, float maxDistance) const {
  dtPolyRef ref = 0;
  Vector3 nearest{0.0f};
  if (!nearestPoly(point, maxDistance, ref, nearest)) return std::nullopt;
  // Lowered before measuring, so that the limit applies to the point returned.
  nearest.y -= surfaceDrop_;
  if (glm::length(nearest - point) > maxDistance) return std::nullopt;
  return nearest;
}

std::vector<Vector3> NavMeshQueries::calculatePath(Vector3 from, Vector3 to) const {
  std::vector<Vector3> corners;
  dtPolyRef startRef = 0, endRef = 0;
  Vector3 start{0.0f}, end{0.0f};
  if (!nearestPoly(from, 32.0f, startRef, start) || !nearestPoly(to, 32.0f, endRef, end)) return corners;
  dtPolyRef path[kMaxPathPolys];
  int count = 0;
  query_->findPath(startRef, endRef, glm::value_ptr(start), glm::value_ptr(end), &filter_, path, &count, kMaxPathPolys);
  if (count == 0) return corners;
  // A path that stops short ends at the point of its last polygon nearest the target, so the
  // corners stay on polygons the path crosses.
  if (path[count - 1] != endRef) query_->closestPointOnPoly(path[count - 1], glm::value_ptr(end), &end.x, nullptr);
  float straight[kMaxPathPolys * 3];
  int straightCount = 0;
  query_->findStraightPath(glm::value_ptr(start), glm::value_ptr(end), path, count, straight, nullptr, nullptr, &straightCount,
                           kMaxPathPolys);
  for (int i = 0; i < straightCount; ++i) corners.push_back(toSurface(&straight[i * 3]));
  return corners;
}

bool NavMeshQueries::nearestReachable(dtPolyRef startRef, const float* start, dtPolyRef& targetRef,
                                      Vector3& point) const {
  dtPolyRef path[kMaxPathPolys];
  int count = 0;
  query_->findPath(startRef, targetRef, start, glm::value_ptr(point), &filter_, path, &count, kMaxPathPolys);
  if (count == 0) return false;
  // When the target cannot be reached, Detour returns the path to the polygon it found nearest to
  // it, so the last entry is the new target.
  targetRef = path[count - 1];
  Vector3 reachable{0.0f};
  query_->closestPointOnPoly(targetRef, glm::value_ptr(point), &reachable.x, nullptr);
  point = reachable;
  return true;
}

void NavMeshQueries::draw(DebugDraw& draw) const {
  if (!navMesh_) return;
  const dtNavMesh& mesh = *navMesh_;
  for (int t = 0; t < mesh.getMaxTiles(); ++t) {
    const dtMeshTile* tile = mesh.getTile(t);
    if (!tile || !tile->header) continue;
    for (int i = 0; i < tile->header->polyCount; ++i) {
      const dtPoly& poly = tile->polys[i];
      for (int j = 0; j < poly.vertCount; ++j) {
        const float* a = &tile->verts[poly.verts[j] * 3];
        // The modulo closes the outline: with 4 vertices, edge 3 runs from vertex 3 back to 0.
        const float* b = &tile->verts[poly.verts[(j + 1) % poly.vertCount] * 3];
        draw.line(toSurface(a), toSurface(b), debug_colors::cyan);
      }
    }
  }
}

}  // namespace furtif
