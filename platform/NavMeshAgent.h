// Walks its object along the navigation mesh towards a destination, avoiding other agents.
//
// The agent moves its object's transform once per frame (scaled time; paused at time scale 0)
// and, with `updateRotation`, turns its forward towards its motion at `angularSpeed`. Moving the
// object by hand warps the agent to the nearest mesh point. Fields may be changed at any time;
// they apply at the next update.
#pragma once

#include "platform/Component.h"
#include "platform/Math.h"
#include "platform/Reflection.h"

namespace furtif {

class NavMeshAgent : public Component {
 public:
  static void reflect(Reflector<NavMeshAgent>& r);
  ~NavMeshAgent() override;

  float speed = 3.5f;          // top speed, units per second
  float angularSpeed = 120.0f; // degrees per second
  float acceleration = 8.0f;   // units per second squared
  float stoppingDistance = 0.0f;
  float radius = 0.5f;
  float height = 2.0f;
  // Height of the object's origin above the mesh surface.
  float baseOffset = 0.0f;
  bool updateRotation = true;
  // A stopped agent slows to rest but keeps its path, and follows it again once resumed.
  bool isStopped = false;

  // Heads for the mesh point nearest to `target` that can be reached; false when no mesh point
  // is near `target` (the previous destination stays).
  bool setDestination(Vector3 target);
  // The point actually headed for; the object's position while it has none.
  Vector3 destination() const;
  bool hasPath() const { return hasDestination_; }
  void resetPath();

  Vector3 velocity() const { return velocity_; }
  // Overrides the current velocity; steering goes on from there at the next update.
  void setVelocity(Vector3 velocity);

  void stop() { isStopped = true; }
  void resume() { isStopped = false; }

  // Along the path to the destination; 0 without one.
  float remainingDistance() const;
  bool isOnNavMesh() const { return slot_ >= 0; }
  // Moves the agent (and its object) to the mesh point nearest `position`.
  bool warp(Vector3 position);

 protected:
  void onEnable() override;
  void onDisable() override;
  void onDestroy() override;
  void onDrawGizmos(DebugDraw& draw) override;

 private:
  friend class NavMeshCrowd;

  // Where this agent sits in the service's crowd, or -1.
  int slot_ = -1;
  bool registered_ = false;
  bool hasDestination_ = false;
  Vector3 destination_{0.0f};
  Vector3 requestedTarget_{0.0f};
  Vector3 velocity_{0.0f};
  // Where the agent last put its object: any other position there is a warp by game code.
  Vector3 writtenPosition_{0.0f};
};

}  // namespace furtif
