/*
 * Collects the triangles that the navigation bake works on. One walk over the world's objects
 * filters their components down to static obstacles, and each of those appends its world-space
 * corners and indices to the shared BakeGeometry, which also tracks the widest footprint. The
 * first corner out of bounds ends the walk with a refusal, leaving the geometry partly filled. Two
 * text helpers word the messages.
 */
#include "engine/navigation/BakeGeometry.h"

#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

#include "engine/navigation/BakeLimits.h"
#include "engine/physics/ColliderGeometry.h"
#include "platform/Collider.h"
#include "platform/GameObject.h"
#include "platform/Quote.h"
#include "platform/Reflection.h"
#include "platform/Rigidbody.h"
#include "platform/World.h"

namespace furtif {

namespace {

bool isStaticObstacle(const Collider& collider) {
  return collider.alive() && collider.enabled() && !collider.isTrigger && !collider.attachedRigidbody();
}

// Adds one collider's triangles, refusing any corner outside the stated bounds.
BakeStatus addCollider(const Collider& collider, BakeGeometry& geometry) {
  const std::size_t first = geometry.vertices.size();
  physics_detail::appendWorldTriangles(collider, geometry.vertices, geometry.indices);
  Vector3 lo(std::numeric_limits<float>::max());
  Vector3 hi(-std::numeric_limits<float>::max());
  for (std::size_t i = first; i < geometry.vertices.size(); ++i) {
    const Vector3& v = geometry.vertices[i];
    for (int axis = 0; axis < 3; ++axis) {
      // Written as a negated <= so that a NaN coordinate, for which <= is false, is refused along
      // with the too large ones.
      if (!(std::fabs(v[axis]) <= navigation_limits::maxCoordinate)) {
        return BakeStatus::refused(collider, describeCollider(collider) + " reaches " + "xyz"[axis] + " = " +
                                                 formatBakeNumber(v[axis]) + ", beyond the navigation bounds of +-" +
                                                 formatBakeNumber(navigation_limits::maxCoordinate) + " units");
      }
    }
    lo = glm::min(lo, v);
    hi = glm::max(hi, v);
  }
  if (geometry.vertices.size() > first) {
    // Footprint of the bounding box on the ground: 10 by 4 units gives 40. widestArea starts at
    // -1, so even a vertical sheet of area 0 becomes the widest when it comes first.
    const float area = (hi.x - lo.x) * (hi.z - lo.z);
    if (area > geometry.widestArea) {
      geometry.widestArea = area;
      geometry.widest = &collider;
    }
  }
  ++geometry.colliderCount;
  return BakeStatus::success();
}

}  // namespace

std::string describeCollider(const Collider& collider) {
  return collider.type().name() + " on " + quoteText(collider.gameObject().path());
}

std::string formatBakeNumber(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", value);
  return text;
}

BakeStatus gatherBakeGeometry(World& world, BakeGeometry& geometry) {
  for (GameObject* object : world.objects()) {
    if (!object->activeInHierarchy()) continue;
    for (const auto& component : object->components()) {
      auto* collider = dynamic_cast<const Collider*>(component.get());
      if (!collider || !isStaticObstacle(*collider)) continue;
      if (BakeStatus status = addCollider(*collider, geometry); !status.ok()) return status;
    }
  }
  return BakeStatus::success();
}

}  // namespace furtif
