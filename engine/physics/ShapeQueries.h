// Closed-form ray, sphere-sweep and overlap tests against boxes, spheres and capsules, in world
// space. Directions are unit length; a "sweep" of radius s is a ray against the shape grown by s.
// Every test treats an origin inside the (grown) shape as "overlapping", never as a hit: callers
// decide what that means.
#pragma once

#include "platform/Math.h"

namespace furtif::physics_detail {

// Oriented box: centre, unit axes (columns), half extents along them.
struct OrientedBox {
  Vector3 center{0.0f};
  glm::mat3 axes{1.0f};
  Vector3 halfExtents{0.5f};
};

struct Capsule {
  Vector3 a{0.0f};  // centres of the two end spheres
  Vector3 b{0.0f};
  float radius = 0.5f;
};

struct RayHitInfo {
  float distance = 0.0f;
  Vector3 normal{0.0f};
};

// Where a ray (radius 0) from outside enters a box: its distance and the face, as a local axis
// and the sign of its side.
struct BoxEntry {
  float distance = 0.0f;
  int axis = -1;
  float sign = 0.0f;
};

Vector3 closestPointOnSegment(Vector3 p, Vector3 a, Vector3 b);
Vector3 closestPointOnBox(Vector3 p, const OrientedBox& box);
Vector3 closestPointOnTriangle(Vector3 p, Vector3 a, Vector3 b, Vector3 c);

bool sphereOverlapsSphere(Vector3 p, float s, Vector3 center, float radius);
bool sphereOverlapsCapsule(Vector3 p, float s, const Capsule& capsule);
bool sphereOverlapsBox(Vector3 p, float s, const OrientedBox& box);

// First entry within [0, maxDistance] of a ray starting outside the shape grown by `grow`.
bool sweepSphere(Vector3 o, Vector3 d, float maxDistance, Vector3 center, float radius, RayHitInfo& hit);
bool sweepCapsule(Vector3 o, Vector3 d, float maxDistance, const Capsule& capsule, float grow, RayHitInfo& hit);
bool sweepBox(Vector3 o, Vector3 d, float maxDistance, const OrientedBox& box, float grow, RayHitInfo& hit);

// The two halves of a ray's test (radius 0): first the entry alone, then, for the hit that is
// kept, its normal. sweepBox and sweepCapsule are made of them, so the answers are the same.
bool rayEntersBox(Vector3 o, Vector3 d, float maxDistance, const OrientedBox& box, BoxEntry& entry);
inline Vector3 boxFaceNormal(const OrientedBox& box, const BoxEntry& entry) {
  Vector3 n{0.0f};
  n[entry.axis] = entry.sign;
  return box.axes * n;
}
bool rayEntersCapsule(Vector3 o, Vector3 d, float maxDistance, const Capsule& capsule, float grow, float& distance);
Vector3 capsuleNormalAt(Vector3 p, Vector3 d, const Capsule& capsule);

}  // namespace furtif::physics_detail
