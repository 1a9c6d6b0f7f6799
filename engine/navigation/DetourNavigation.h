// The navigation service on Recast (bake), Detour (queries) and DetourCrowd (agents).
#pragma once

#include <DetourCrowd.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/navigation/NavMeshCache.h"
#include "platform/Navigation.h"
#include "platform/NavMeshAgent.h"

struct rcConfig;
struct rcPolyMesh;
struct rcPolyMeshDetail;

namespace furtif {

class Collider;

namespace navigation_detail {
struct BakeGeometry;
}

// What the bake takes at most (docs/limits.md): past these it refuses the scene, naming a
// collider, instead of letting Recast overflow its grid arithmetic or eat the machine.
namespace navigation_limits {
// Any corner of a static collider, on each axis, in world units.
inline constexpr float maxCoordinate = 10000.0f;
// Grid columns (width x depth in cells), 200 x 200 units at the default cell size: at most
// about 0.7 s and 90 MB of bake on a desktop machine (optimised build).
inline constexpr long long maxGridCells = 1'000'000;
}  // namespace navigation_limits

// The outcome of a bake step: success, a refusal of scene data (with the collider at fault),
// or a failure inside Recast or Detour.
struct BakeStatus {
  std::string fault;                 // empty on success
  const Collider* culprit = nullptr;  // the collider the bake cannot take

  bool ok() const { return fault.empty(); }
  static BakeStatus success() { return {}; }
  static BakeStatus refused(const Collider& culprit, std::string fault);
  static BakeStatus failed(std::string fault);
};

class DetourNavigation final : public Navigation {
 public:
  explicit DetourNavigation(World& world);
  ~DetourNavigation() override;

  // Rebakes; a refusal or failure leaves no mesh and is logged as an error (dumps show it).
  void bake() override;
  const BakeStatus& lastBake() const { return lastBake_; }
  // Where baked meshes are kept (navmesh_cache); empty: every bake bakes and keeps nothing.
  void setCacheFolder(std::filesystem::path folder) { cacheFolder_ = std::move(folder); }
  const std::filesystem::path& cacheFolder() const { return cacheFolder_; }
  // Whether the last bake found its mesh in the cache.
  bool lastBakeFromCache() const { return lastBakeFromCache_; }
  bool hasNavMesh() const override { return navMesh_ != nullptr; }
  int polygonCount() const override { return polygonCount_; }
  double lastBakeMilliseconds() const override { return lastBakeMs_; }
  std::optional<Vector3> samplePosition(Vector3 point, float maxDistance) const override;
  std::vector<Vector3> calculatePath(Vector3 from, Vector3 to) const override;
  const NavMeshSettings& settings() const override { return settings_; }
  void setSettings(const NavMeshSettings& settings) override { settings_ = settings; }
  void drawNavMesh(DebugDraw& draw) const override;

  void lateFrame() override;
  void sceneLoaded() override;
  std::string_view settingsKey() const override { return "navigation"; }
  void configure(const Json& section) override;
  void resetSettings() override { settings_ = NavMeshSettings{}; }

  // Moves every agent by `deltaSeconds` (the frame's scaled delta in lateFrame).
  void updateAgents(float deltaSeconds);

  // Called by NavMeshAgent.
  void addAgent(NavMeshAgent& agent);
  void removeAgent(NavMeshAgent& agent);
  bool setDestination(NavMeshAgent& agent, Vector3 target);
  void resetPath(NavMeshAgent& agent);
  void setVelocity(NavMeshAgent& agent, Vector3 velocity);
  float remainingDistance(const NavMeshAgent& agent) const;
  bool warp(NavMeshAgent& agent, Vector3 position);
  std::vector<Vector3> corners(const NavMeshAgent& agent) const;

 private:
  struct NavMeshDeleter {
    void operator()(dtNavMesh* m) const { dtFreeNavMesh(m); }
  };
  struct QueryDeleter {
    void operator()(dtNavMeshQuery* q) const { dtFreeNavMeshQuery(q); }
  };
  struct CrowdDeleter {
    void operator()(dtCrowd* c) const { dtFreeCrowd(c); }
  };

  BakeStatus bakeSteps();
  BakeStatus createDetourMesh(const rcPolyMesh& pmesh, const rcPolyMeshDetail& dmesh, const rcConfig& cfg,
                              std::vector<unsigned char>& tileData);
  bool loadCached(std::uint64_t key);
  BakeStatus bakeTiles(const navigation_detail::BakeGeometry& geometry, const rcConfig& whole, navmesh_cache::Entry& entry);
  BakeStatus installMesh(const dtNavMeshParams& params, std::vector<std::vector<unsigned char>>& tiles);
  void rebuildCrowd(int capacity);
  bool placeAgent(NavMeshAgent& agent);
  dtCrowdAgentParams paramsOf(const NavMeshAgent& agent) const;
  bool nearestPoly(Vector3 point, float maxDistance, dtPolyRef& ref, Vector3& nearest) const;
  int islandOf(dtPolyRef ref) const;
  // The polygon's number across all tiles, or -1.
  int polygonIndex(dtPolyRef ref) const;
  void labelIslands();
  void moveObject(NavMeshAgent& agent, const dtCrowdAgent& state, float deltaSeconds);
  // Recast lifts its mesh one cell above the surface it was built from; what we hand out is put
  // back on that surface.
  Vector3 toSurface(const float* p) const { return {p[0], p[1] - surfaceDrop_, p[2]}; }

  NavMeshSettings settings_;
  std::unique_ptr<dtNavMesh, NavMeshDeleter> navMesh_;
  std::unique_ptr<dtNavMeshQuery, QueryDeleter> query_;
  std::unique_ptr<dtCrowd, CrowdDeleter> crowd_;
  dtQueryFilter filter_;
  std::vector<int> islands_;       // by polygon index across tiles
  std::vector<int> tileFirstPoly_;  // by tile index: the index of its first polygon; one more at the end
  float surfaceDrop_ = 0.0f;
  int crowdCapacity_ = 0;
  int polygonCount_ = 0;
  double lastBakeMs_ = 0.0;
  int lastColliderCount_ = 0;
  BakeStatus lastBake_;
  std::filesystem::path cacheFolder_;
  bool lastBakeFromCache_ = false;
  std::vector<NavMeshAgent*> agents_;  // registration order
  // The copy updateAgents walks, kept so that a frame allocates nothing.
  std::vector<NavMeshAgent*> agentsWalked_;
};

}  // namespace furtif
