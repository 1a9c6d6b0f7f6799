// What the navigation mesh is baked from: the triangles of the scene's static colliders
// (enabled, non-trigger colliders without a Rigidbody, on active objects), in world space.
#pragma once

#include <string>
#include <vector>

#include "engine/navigation/BakeStatus.h"
#include "platform/Math.h"

namespace furtif {

class Collider;
class World;

struct BakeGeometry {
  std::vector<Vector3> vertices;
  std::vector<int> indices;
  int colliderCount = 0;
  const Collider* widest = nullptr;  // largest footprint on the ground plane, for messages
  float widestArea = -1.0f;
};

// The world's static colliders in object order; refuses a collider with a corner beyond
// navigation_limits::maxCoordinate (Recast's grid arithmetic overflows far sooner than floats do).
BakeStatus gatherBakeGeometry(World& world, BakeGeometry& geometry);

// "BoxCollider on 'Path/To/Object'", as bake messages name a collider.
std::string describeCollider(const Collider& collider);
// A number as bake messages print it (%g).
std::string formatBakeNumber(double value);

}  // namespace furtif
