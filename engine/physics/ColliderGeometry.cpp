/*
 * Turns a collider's fields and its object's transform into a world-space shape, and derives
 * triangles, wire outlines and a thickness from it. worldShapeOf does the scaling and clamping in
 * one place; appendWorldTriangles and drawOutline start from its result, and minimumHalfExtent
 * takes one already computed. Boxes and capsules are triangulated here, with a sphere treated as a
 * capsule of no length, while a mesh supplies its own triangles.
 */
#include "engine/physics/ColliderGeometry.h"

#include <algorithm>
#include <cmath>

#include "platform/BoxCollider.h"
#include "platform/CapsuleCollider.h"
#include "platform/MeshCollider.h"
#include "platform/SphereCollider.h"
#include "platform/Transform.h"

namespace furtif::physics_detail {

namespace {

float maxComponent(Vector3 v) { return std::max({v.x, v.y, v.z}); }

// Adds a convex polygon fan oriented away from `inside`.
void addTriangle(std::vector<Vector3>& vertices, std::vector<int>& indices, Vector3 a, Vector3 b, Vector3 c,
                 Vector3 inside) {
  // The winding of the arguments need not be known: a normal that points toward `inside` gives a
  // negative dot product, and swapping b and c reverses it. This holds only while `inside` lies
  // within a convex shape.
  Vector3 n = glm::cross(b - a, c - a);
  if (glm::dot(n, a - inside) < 0.0f) std::swap(b, c);
  int base = static_cast<int>(vertices.size());
  vertices.insert(vertices.end(), {a, b, c});
  indices.insert(indices.end(), {base, base + 1, base + 2});
}

void appendBox(const OrientedBox& box, std::vector<Vector3>& vertices, std::vector<int>& indices) {
  Vector3 corner[8];
  for (int i = 0; i < 8; ++i) {
    // Bits 0, 1 and 2 of i choose the sign on x, y and z: i = 5 gives (+1, -1, +1).
    Vector3 s{(i & 1) ? 1.0f : -1.0f, (i & 2) ? 1.0f : -1.0f, (i & 4) ? 1.0f : -1.0f};
    corner[i] = box.center + box.axes * (s * box.halfExtents);
  }
  // Corners are listed around each face's rim, so 0-1-2 and 0-2-3 split it into two triangles. {0,
  // 2, 6, 4} has bit 0 clear throughout: the face at negative x.
  static const int faces[6][4] = {{0, 2, 6, 4}, {1, 3, 7, 5}, {0, 1, 5, 4}, {2, 3, 7, 6}, {0, 1, 3, 2}, {4, 5, 7, 6}};
  for (const auto& f : faces) {
    addTriangle(vertices, indices, corner[f[0]], corner[f[1]], corner[f[2]], box.center);
    addTriangle(vertices, indices, corner[f[0]], corner[f[2]], corner[f[3]], box.center);
  }
}

// A coarse capsule (a sphere when a == b): rings of points around the axis, hemispheres at the ends.
void appendCapsule(Vector3 a, Vector3 b, float radius, std::vector<Vector3>& vertices, std::vector<int>& indices) {
  constexpr int kSegments = 12;
  constexpr int kRings = 3;  // per hemisphere, excluding the pole
  Vector3 axis = b - a;
  float len = glm::length(axis);
  // A sphere has no axis to normalise; dividing by its zero length would give not-a-number, so a
  // fixed direction stands in.
  Vector3 up = len > 1e-6f ? axis / len : axis::up;
  // The cross product with axis::up vanishes as the capsule nears vertical, so axis::right is
  // taken there.
  Vector3 side = std::fabs(up.y) < 0.9f ? glm::normalize(glm::cross(up, axis::up)) : axis::right;
  Vector3 other = glm::cross(up, side);
  std::vector<std::vector<Vector3>> rings;
  std::vector<Vector3> poles{a - up * radius, b + up * radius};
  auto ring = [&](Vector3 c, float r) {
    std::vector<Vector3> pts;
    for (int i = 0; i < kSegments; ++i) {
      float ang = 6.2831853f * static_cast<float>(i) / kSegments;
      pts.push_back(c + (side * std::cos(ang) + other * std::sin(ang)) * r);
    }
    rings.push_back(std::move(pts));
  };
  for (int k = kRings; k >= 1; --k) {
    // Rings are stored from pole a to pole b, so this half counts down. k = 3 gives 67.5 degrees:
    // a ring about 0.92 radius beyond a, with 0.38 of the radius.
    float phi = 1.5707963f * static_cast<float>(k) / (kRings + 1);
    ring(a - up * (radius * std::sin(phi)), radius * std::cos(phi));
  }
  // For a sphere these two rings coincide, and the band between them becomes triangles of no area.
  ring(a, radius);
  ring(b, radius);
  for (int k = 1; k <= kRings; ++k) {
    float phi = 1.5707963f * static_cast<float>(k) / (kRings + 1);
    ring(b + up * (radius * std::sin(phi)), radius * std::cos(phi));
  }
  Vector3 mid = (a + b) * 0.5f;
  for (int i = 0; i < kSegments; ++i) {
    int j = (i + 1) % kSegments;
    addTriangle(vertices, indices, poles[0], rings.front()[i], rings.front()[j], mid);
    addTriangle(vertices, indices, poles[1], rings.back()[i], rings.back()[j], mid);
    // Each pair of neighbouring rings is joined by two triangles per segment; j wraps to 0 at the
    // last segment to close the ring.
    for (std::size_t r = 0; r + 1 < rings.size(); ++r) {
      addTriangle(vertices, indices, rings[r][i], rings[r][j], rings[r + 1][j], mid);
      addTriangle(vertices, indices, rings[r][i], rings[r + 1][j], rings[r + 1][i], mid);
    }
  }
}

}  // namespace

WorldShape worldShapeOf(const Collider& collider) {
  const Transform& t = collider.transform();
  WorldShape s;
  s.kind = collider.shape();
  s.rotation = t.rotation();
  // A mirrored object has negative scale, but extents and radii must stay positive.
  s.scale = glm::abs(t.lossyScale());
  s.position = s.kind == ColliderShape::Mesh ? t.position() : t.transformPoint(collider.center);
  glm::mat3 axes = glm::mat3_cast(s.rotation);
  switch (s.kind) {
    case ColliderShape::Box: {
      const auto& box = static_cast<const BoxCollider&>(collider);
      s.box = {s.position, axes, glm::abs(box.size) * s.scale * 0.5f};
      break;
    }
    case ColliderShape::Sphere: {
      const auto& sphere = static_cast<const SphereCollider&>(collider);
      s.sphereCenter = s.position;
      // A sphere stays round under uneven scale by taking the largest factor: radius 0.5 with
      // scale (1, 3, 2) becomes 1.5.
      s.sphereRadius = std::fabs(sphere.radius) * maxComponent(s.scale);
      break;
    }
    case ColliderShape::Capsule: {
      const auto& cap = static_cast<const CapsuleCollider&>(collider);
      // The value indexes both the scale and the rotation's columns, so it must stay within 0 to
      // 2.
      int axis = std::clamp(cap.direction, 0, 2);
      float radialScale = std::max(s.scale[(axis + 1) % 3], s.scale[(axis + 2) % 3]);
      float radius = std::fabs(cap.radius) * radialScale;
      // The half height never falls below the radius, or the segment's ends would cross over. At
      // unit scale, height 2 and radius 0.5 put the ends 0.5 either side of the centre; height 0.5
      // leaves both ends at the centre, a sphere.
      float half = std::max(std::fabs(cap.height) * s.scale[axis] * 0.5f, radius);
      Vector3 dir = axes[axis] * (half - radius);
      s.capsule = {s.position - dir, s.position + dir, radius};
      s.capsuleAxis = axis;
      s.capsuleHalfHeight = half;
      break;
    }
    // A mesh gets only its pose and scale here; its triangles are read in appendWorldTriangles.
    case ColliderShape::Mesh:
      break;
  }
  return s;
}

void appendWorldTriangles(const Collider& collider, std::vector<Vector3>& vertices, std::vector<int>& indices) {
  WorldShape s = worldShapeOf(collider);
  switch (s.kind) {
    case ColliderShape::Box:
      appendBox(s.box, vertices, indices);
      break;
    case ColliderShape::Sphere:
      appendCapsule(s.sphereCenter, s.sphereCenter, s.sphereRadius, vertices, indices);
      break;
    case ColliderShape::Capsule:
      appendCapsule(s.capsule.a, s.capsule.b, s.capsule.radius, vertices, indices);
      break;
    case ColliderShape::Mesh: {
      std::vector<Vector3> local;
      std::vector<int> tris;
      static_cast<const MeshCollider&>(collider).localTriangles(local, tris);
      const glm::mat4& m = collider.transform().localToWorld();
      // Taken before the vertices go in: with 100 already in the list, the mesh's local index 0
      // becomes 100.
      int base = static_cast<int>(vertices.size());
      for (Vector3 v : local) vertices.push_back(Vector3(m * glm::vec4(v, 1.0f)));
      for (int i : tris) indices.push_back(base + i);
      break;
    }
  }
}

float minimumHalfExtent(const WorldShape& shape) {
  switch (shape.kind) {
    case ColliderShape::Box:
      return std::min({shape.box.halfExtents.x, shape.box.halfExtents.y, shape.box.halfExtents.z});
    case ColliderShape::Sphere:
      return shape.sphereRadius;
    case ColliderShape::Capsule:
      return shape.capsule.radius;
    case ColliderShape::Mesh:
      // A mesh may be flat, so any movement at all exceeds its extent.
      return 0.0f;
  }
  return 0.0f;
}

void drawOutline(const Collider& collider, Color color, DebugDraw& draw) {
  const WorldShape s = worldShapeOf(collider);
  switch (s.kind) {
    case ColliderShape::Box:
      draw.wireBox(s.box.center, s.rotation, s.box.halfExtents, color);
      break;
    case ColliderShape::Sphere:
      draw.wireSphere(s.sphereCenter, s.sphereRadius, color);
      break;
    case ColliderShape::Capsule:
      draw.wireCapsule(s.capsule.a, s.capsule.b, s.capsule.radius, color);
      break;
    case ColliderShape::Mesh: {
      std::vector<Vector3> v;
      std::vector<int> idx;
      appendWorldTriangles(collider, v, idx);
      // Adding to i instead of subtracting from the unsigned size keeps an empty list from
      // wrapping around.
      for (std::size_t i = 0; i + 2 < idx.size(); i += 3) {
        draw.line(v[idx[i]], v[idx[i + 1]], color);
        draw.line(v[idx[i + 1]], v[idx[i + 2]], color);
        draw.line(v[idx[i + 2]], v[idx[i]], color);
      }
      break;
    }
  }
}

}  // namespace furtif::physics_detail
