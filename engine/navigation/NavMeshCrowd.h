// The agents on the navigation mesh, steered and kept apart by DetourCrowd.
//
// Agents stay registered across bakes; a bake drops the crowd (clear) and builds a new one on the
// new mesh (rebuild), which places every agent again.
#pragma once

#include <DetourCrowd.h>

#include <memory>
#include <vector>

#include "platform/NavMeshAgent.h"
#include "platform/Navigation.h"

namespace furtif {

class NavMeshQueries;

class NavMeshCrowd {
 public:
  // `mesh` and `settings` (the service's) must outlive the crowd.
  NavMeshCrowd(const NavMeshQueries& mesh, const NavMeshSettings& settings);
  ~NavMeshCrowd();
  NavMeshCrowd(const NavMeshCrowd&) = delete;
  NavMeshCrowd& operator=(const NavMeshCrowd&) = delete;

  // No crowd until the next rebuild; every agent off the mesh.
  void clear();
  // A crowd on the current mesh with room for twice the agents (at least 128), every agent
  // placed on it.
  void rebuild();

  void add(NavMeshAgent& agent);
  void remove(NavMeshAgent& agent);
  bool setDestination(NavMeshAgent& agent, Vector3 target);
  void resetPath(NavMeshAgent& agent);
  void setVelocity(NavMeshAgent& agent, Vector3 velocity);
  float remainingDistance(const NavMeshAgent& agent) const;
  bool warp(NavMeshAgent& agent, Vector3 position);
  std::vector<Vector3> corners(const NavMeshAgent& agent) const;

  // Moves every agent by `deltaSeconds`.
  void update(float deltaSeconds);

 private:
  struct CrowdDeleter {
    void operator()(dtCrowd* c) const { dtFreeCrowd(c); }
  };

  void rebuildWithCapacity(int capacity);
  bool place(NavMeshAgent& agent);
  dtCrowdAgentParams paramsOf(const NavMeshAgent& agent) const;
  void moveObject(NavMeshAgent& agent, const dtCrowdAgent& state, float deltaSeconds);

  const NavMeshQueries& mesh_;
  const NavMeshSettings& settings_;
  std::unique_ptr<dtCrowd, CrowdDeleter> crowd_;
  int capacity_ = 0;
  std::vector<NavMeshAgent*> agents_;  // registration order
  // The copy update walks, kept so that a frame allocates nothing.
  std::vector<NavMeshAgent*> agentsWalked_;
};

}  // namespace furtif
