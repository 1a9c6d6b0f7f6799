// Detour's navigation mesh and the queries on it: nearest polygons, paths, reachable points.
//
// Recast lifts its mesh one cell above the surface it was built from; every point handed out is
// put back on that surface (toSurface).
#pragma once

#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>

#include <memory>
#include <optional>
#include <vector>

#include "engine/navigation/BakeStatus.h"
#include "engine/navigation/NavMeshCache.h"
#include "engine/navigation/NavMeshIslands.h"
#include "platform/Navigation.h"

namespace furtif {

class DebugDraw;

class NavMeshQueries {
 public:
  // `settings` (the service's, read at each query) must outlive the queries.
  explicit NavMeshQueries(const NavMeshSettings& settings);

  // Loads the mesh of a bake or of the cache; a failure leaves no mesh.
  BakeStatus install(const navmesh_cache::Entry& entry);
  void clear();

  bool hasMesh() const { return navMesh_ != nullptr; }
  dtNavMesh* mesh() const { return navMesh_.get(); }
  int polygonCount() const { return polygonCount_; }

  // The walkable polygon nearest `point` and its nearest point there (on the lifted mesh),
  // searched ever wider up to `maxDistance`.
  bool nearestPoly(Vector3 point, float maxDistance, dtPolyRef& ref, Vector3& nearest) const;
  std::optional<Vector3> samplePosition(Vector3 point, float maxDistance) const;
  std::vector<Vector3> calculatePath(Vector3 from, Vector3 to) const;
  // Towards a target on another island, the polygon and point nearest it that `start` reaches;
  // false (nothing changed) when no path leaves `start`.
  bool nearestReachable(dtPolyRef startRef, const float* start, dtPolyRef& targetRef, Vector3& point) const;
  int islandOf(dtPolyRef ref) const { return islands_.islandOf(ref); }

  Vector3 toSurface(const float* p) const { return {p[0], p[1] - surfaceDrop_, p[2]}; }
  float surfaceDrop() const { return surfaceDrop_; }

  // Polygon edges (cyan).
  void draw(DebugDraw& draw) const;

 private:
  struct NavMeshDeleter {
    void operator()(dtNavMesh* m) const { dtFreeNavMesh(m); }
  };
  struct QueryDeleter {
    void operator()(dtNavMeshQuery* q) const { dtFreeNavMeshQuery(q); }
  };

  const NavMeshSettings& settings_;
  std::unique_ptr<dtNavMesh, NavMeshDeleter> navMesh_;
  std::unique_ptr<dtNavMeshQuery, QueryDeleter> query_;
  dtQueryFilter filter_;
  NavMeshIslands islands_;
  float surfaceDrop_ = 0.0f;
  int polygonCount_ = 0;
};

}  // namespace furtif
