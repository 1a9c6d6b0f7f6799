// The navigation mesh of the current scene and path queries on it.
//
// The mesh is baked when a scene has loaded, from its static colliders: enabled, non-trigger
// colliders without a Rigidbody, on active objects. Walkable ground must be a collider too (a
// floor box). Scene files tune the bake in "settings": {"navigation": {...}} with the fields of
// NavMeshSettings; an unknown field or a wrong type is an error.
#pragma once

#include <optional>
#include <vector>

#include "platform/Math.h"
#include "platform/WorldService.h"

namespace furtif {

class DebugDraw;

struct NavMeshSettings {
  float agentRadius = 0.5f;   // world units kept free around walls
  float agentHeight = 2.0f;   // clearance needed under ceilings
  float agentClimb = 0.4f;    // highest step walked up
  float agentSlope = 45.0f;   // steepest walkable slope, degrees
  float cellSize = 0.2f;      // horizontal voxel size; smaller is finer and slower
  float cellHeight = 0.1f;    // vertical voxel size
};

class Navigation : public WorldService {
 public:
  using WorldService::WorldService;

  // Rebakes from the current static colliders; agents are moved onto the new mesh.
  virtual void bake() = 0;
  virtual bool hasNavMesh() const = 0;
  // Polygons of the last bake, and how long it took.
  virtual int polygonCount() const = 0;
  virtual double lastBakeMilliseconds() const = 0;

  // The mesh point nearest to `point` within `maxDistance` (world units), if any.
  virtual std::optional<Vector3> samplePosition(Vector3 point, float maxDistance) const = 0;
  // Corners of the path from `from` to the nearest reachable point of `to`, both ends
  // included; empty when either end is off the mesh.
  virtual std::vector<Vector3> calculatePath(Vector3 from, Vector3 to) const = 0;

  virtual const NavMeshSettings& settings() const = 0;
  // Takes effect at the next bake.
  virtual void setSettings(const NavMeshSettings& settings) = 0;

  // Polygon edges of the mesh (cyan).
  virtual void drawNavMesh(DebugDraw& draw) const = 0;
};

}  // namespace furtif
