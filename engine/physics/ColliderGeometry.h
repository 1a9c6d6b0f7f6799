// A collider's shape in world space, computed from its fields and its object's transform. The
// physics service, the debug outlines and the navigation bake all read colliders through this,
// so the three always agree.
#pragma once

#include <vector>

#include "engine/physics/ShapeQueries.h"
#include "platform/Collider.h"
#include "platform/DebugDraw.h"
#include "platform/Math.h"

namespace furtif::physics_detail {

struct WorldShape {
  ColliderShape kind = ColliderShape::Box;
  Vector3 position{0.0f};  // the shape's centre (for a mesh, its object's origin)
  Quaternion rotation{1.0f, 0.0f, 0.0f, 0.0f};
  Vector3 scale{1.0f};     // absolute lossy scale of the object
  OrientedBox box;         // Box
  Vector3 sphereCenter{0.0f};
  float sphereRadius = 0.0f;  // Sphere
  Capsule capsule;            // Capsule
  int capsuleAxis = 1;
  float capsuleHalfHeight = 0.0f;  // centre to tip, >= radius
};

WorldShape worldShapeOf(const Collider& collider);

// Triangles of the collider in world space, wound so that their normals point out of the shape
// ((b - a) x (c - a)); appended with indices offset into `vertices`.
void appendWorldTriangles(const Collider& collider, std::vector<Vector3>& vertices, std::vector<int>& indices);

// Draws the collider's world shape as wire lines.
void drawOutline(const Collider& collider, Color color, DebugDraw& draw);

// Smallest half thickness of the shape: how far it may move in one step before a sweep is needed.
float minimumHalfExtent(const WorldShape& shape);

}  // namespace furtif::physics_detail
