// The navigation service on Recast (bake), Detour (queries) and DetourCrowd (agents).
#pragma once

#include <DetourCrowd.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>

#include <memory>
#include <vector>

#include "platform/Navigation.h"
#include "platform/NavMeshAgent.h"

namespace furtif {

class DetourNavigation final : public Navigation {
 public:
  explicit DetourNavigation(World& world);
  ~DetourNavigation() override;

  void bake() override;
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

  void rebuildCrowd(int capacity);
  bool placeAgent(NavMeshAgent& agent);
  dtCrowdAgentParams paramsOf(const NavMeshAgent& agent) const;
  bool nearestPoly(Vector3 point, float maxDistance, dtPolyRef& ref, Vector3& nearest) const;
  int islandOf(dtPolyRef ref) const;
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
  std::vector<int> islands_;  // by polygon index of the single tile
  float surfaceDrop_ = 0.0f;
  int crowdCapacity_ = 0;
  int polygonCount_ = 0;
  double lastBakeMs_ = 0.0;
  std::vector<NavMeshAgent*> agents_;  // registration order
  // The copy updateAgents walks, kept so that a frame allocates nothing.
  std::vector<NavMeshAgent*> agentsWalked_;
};

}  // namespace furtif
