// The navigation service on Recast (bake), Detour (queries) and DetourCrowd (agents): the
// scene's settings (NavigationSettings), its bake (NavMeshBake, kept in NavMeshCache), the queries
// on the mesh (NavMeshQueries) and its agents (NavMeshCrowd), behind platform/Navigation.h.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "engine/navigation/BakeStatus.h"
#include "engine/navigation/NavMeshCrowd.h"
#include "engine/navigation/NavMeshQueries.h"
#include "platform/NavMeshAgent.h"
#include "platform/Navigation.h"

namespace furtif {

class DetourNavigation final : public Navigation {
 public:
  explicit DetourNavigation(World& world);

  // Rebakes; a refusal or failure leaves no mesh and is logged as an error (dumps show it).
  void bake() override;
  const BakeStatus& lastBake() const { return lastBake_; }
  // Where baked meshes are kept (navmesh_cache); empty: every bake bakes and keeps nothing.
  void setCacheFolder(std::filesystem::path folder) { cacheFolder_ = std::move(folder); }
  const std::filesystem::path& cacheFolder() const { return cacheFolder_; }
  // Whether the last bake found its mesh in the cache.
  bool lastBakeFromCache() const { return lastBakeFromCache_; }
  bool hasNavMesh() const override { return mesh_.hasMesh(); }
  int polygonCount() const override { return mesh_.polygonCount(); }
  double lastBakeMilliseconds() const override { return lastBakeMs_; }
  std::optional<Vector3> samplePosition(Vector3 point, float maxDistance) const override {
    return mesh_.samplePosition(point, maxDistance);
  }
  std::vector<Vector3> calculatePath(Vector3 from, Vector3 to) const override {
    return mesh_.calculatePath(from, to);
  }
  const NavMeshSettings& settings() const override { return settings_; }
  void setSettings(const NavMeshSettings& settings) override { settings_ = settings; }
  void drawNavMesh(DebugDraw& draw) const override { mesh_.draw(draw); }

  void lateFrame() override;
  void sceneLoaded() override;
  std::string_view settingsKey() const override { return "navigation"; }
  void configure(const Json& section) override;
  void resetSettings() override { settings_ = NavMeshSettings{}; }

  // Moves every agent by `deltaSeconds` (the frame's scaled delta in lateFrame).
  void updateAgents(float deltaSeconds) { crowd_.update(deltaSeconds); }

  // Called by NavMeshAgent.
  void addAgent(NavMeshAgent& agent) { crowd_.add(agent); }
  void removeAgent(NavMeshAgent& agent) { crowd_.remove(agent); }
  bool setDestination(NavMeshAgent& agent, Vector3 target) { return crowd_.setDestination(agent, target); }
  void resetPath(NavMeshAgent& agent) { crowd_.resetPath(agent); }
  void setVelocity(NavMeshAgent& agent, Vector3 velocity) { crowd_.setVelocity(agent, velocity); }
  float remainingDistance(const NavMeshAgent& agent) const { return crowd_.remainingDistance(agent); }
  bool warp(NavMeshAgent& agent, Vector3 position) { return crowd_.warp(agent, position); }
  std::vector<Vector3> corners(const NavMeshAgent& agent) const { return crowd_.corners(agent); }

 private:
  BakeStatus bakeSteps();
  bool loadCached(std::uint64_t key);
  void keep(std::uint64_t key, const navmesh_cache::Entry& entry);

  // Declared before the mesh and the crowd, which read it.
  NavMeshSettings settings_;
  NavMeshQueries mesh_{settings_};
  NavMeshCrowd crowd_{mesh_, settings_};
  double lastBakeMs_ = 0.0;
  int lastColliderCount_ = 0;
  BakeStatus lastBake_;
  std::filesystem::path cacheFolder_;
  bool lastBakeFromCache_ = false;
};

}  // namespace furtif
