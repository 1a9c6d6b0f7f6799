/*
 * Breaks circles, spheres, boxes and capsules into straight segments, which all end up in lines_
 * through line(). The round shapes are drawn from two axes that perpendiculars() lays across a
 * given direction.
 */
#include "platform/DebugDraw.h"

#include <cmath>

namespace furtif {

namespace {

constexpr int kCircleSegments = 24;

// n must have unit length. Near the vertical, its cross product with up shrinks towards zero and
// cannot be normalised, so right takes over once |n.y| reaches 0.9. v needs no normalising, as n
// and u are perpendicular unit vectors.
void perpendiculars(Vector3 n, Vector3& u, Vector3& v) {
  u = std::fabs(n.y) < 0.9f ? glm::normalize(glm::cross(n, axis::up)) : glm::normalize(glm::cross(n, axis::right));
  v = glm::cross(n, u);
}

}  // namespace

void DebugDraw::line(Vector3 from, Vector3 to, Color color) { lines_.push_back({from, to, color}); }

void DebugDraw::circle(Vector3 center, Vector3 normal, float radius, Color color) {
  float len = glm::length(normal);
  if (len <= 0.0f) return;
  Vector3 u, v;
  perpendiculars(normal / len, u, v);
  Vector3 previous = center + u * radius;
  for (int i = 1; i <= kCircleSegments; ++i) {
    float a = 6.2831853f * static_cast<float>(i) / kCircleSegments;
    Vector3 next = center + (u * std::cos(a) + v * std::sin(a)) * radius;
    line(previous, next, color);
    previous = next;
  }
}

void DebugDraw::wireSphere(Vector3 center, float radius, Color color) {
  circle(center, axis::right, radius, color);
  circle(center, axis::up, radius, color);
  circle(center, axis::forward, radius, color);
}

void DebugDraw::wireBox(Vector3 center, Quaternion rotation, Vector3 halfExtents, Color color) {
  Vector3 corner[8];
  for (int i = 0; i < 8; ++i) {
    Vector3 s{(i & 1) ? 1.0f : -1.0f, (i & 2) ? 1.0f : -1.0f, (i & 4) ? 1.0f : -1.0f};
    corner[i] = center + rotation * (s * halfExtents);
  }
  // Corners whose indices differ in one bit share an edge. Going only from the clear bit to the
  // set one draws each of the 12 edges once: corner 0 gives 0-1, 0-2 and 0-4, corner 7 none.
  for (int i = 0; i < 8; ++i) {
    for (int bit = 1; bit < 8; bit <<= 1) {
      if (!(i & bit)) line(corner[i], corner[i | bit], color);
    }
  }
}

void DebugDraw::wireCapsule(Vector3 a, Vector3 b, float radius, Color color) {
  Vector3 axisDir = b - a;
  float len = glm::length(axisDir);
  // Ends that coincide give no direction, so up stands in and the outline becomes that of a
  // sphere.
  Vector3 n = len > 1e-6f ? axisDir / len : axis::up;
  Vector3 u, v;
  perpendiculars(n, u, v);
  circle(a, n, radius, color);
  circle(b, n, radius, color);
  for (Vector3 side : {u, -u, v, -v}) line(a + side * radius, b + side * radius, color);
  // Half circles over the ends, in two planes.
  for (Vector3 side : {u, v}) {
    for (int end = 0; end < 2; ++end) {
      Vector3 c = end == 0 ? a : b;
      // out points away from the other end. The arc runs from side (i = 0) through out (i = 6) to
      // -side (i = 12).
      Vector3 out = end == 0 ? -n : n;
      Vector3 previous = c + side * radius;
      for (int i = 1; i <= kCircleSegments / 2; ++i) {
        float ang = 3.1415927f * static_cast<float>(i) / (kCircleSegments / 2);
        Vector3 next = c + (side * std::cos(ang) + out * std::sin(ang)) * radius;
        line(previous, next, color);
        previous = next;
      }
    }
  }
}

}  // namespace furtif
