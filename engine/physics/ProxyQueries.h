// What every query of the physics service shares: which colliders it takes, the exact test of
// one collider, the hit it reports, and how far an unlimited query looks.
#pragma once

#include "engine/physics/BulletPhysics.h"
#include "engine/physics/ShapeQueries.h"

namespace furtif::physics_detail {

struct QueryFilter {
  LayerMask mask;
  bool ignoreTriggers;
  bool accepts(const ColliderProxy& proxy) const {
    return (mask & layers::bit(proxy.layer)) != 0 && !(ignoreTriggers && proxy.trigger);
  }
};

inline RaycastHit makeHit(const ColliderProxy& proxy, Vector3 point, Vector3 normal, float distance) {
  RaycastHit hit;
  hit.collider = proxy.collider;
  hit.rigidbody = proxy.rigidbody;
  hit.point = point;
  hit.normal = normal;
  hit.distance = distance;
  return hit;
}

// A sweep of a sphere (radius 0: a ray) from outside the collider: its first entry.
bool sweepProxy(const ColliderProxy& proxy, Vector3 o, Vector3 d, float maxDistance, float radius, RayHitInfo& hit);

// How far a query from `origin` must look to leave every point of [lo, hi] behind.
inline float reachPast(Vector3 lo, Vector3 hi, Vector3 origin, float radius) {
  if (lo.x > hi.x) return 0.0f;
  const Vector3 far = glm::max(glm::abs(origin - lo), glm::abs(origin - hi));
  return glm::length(far) + radius + 1.0f;
}

}  // namespace furtif::physics_detail
