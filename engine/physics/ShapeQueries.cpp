/*
 * Answers closest-point, overlap and ray or swept-sphere queries on spheres, capsules and oriented
 * boxes, keeping no state. A sphere sweep becomes a ray against the shape grown by the sphere's
 * radius: an origin already inside is refused, then the entry distance is solved, then the normal
 * is taken at that point. Directions must be unit length, because the sphere and capsule
 * quadratics leave out the dot(d, d) factor. A failed sweep leaves its RayHitInfo as it was.
 */
#include "engine/physics/ShapeQueries.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace furtif::physics_detail {

namespace {

constexpr float kParallel = 1e-8f;

// Slab test in the box's frame. Returns entry distance and the entered face's local axis.
bool raySlabs(Vector3 o, Vector3 d, Vector3 h, float maxDistance, float& tEnter, int& axisOut, float& sign) {
  float tNear = -std::numeric_limits<float>::infinity();
  float tFar = std::numeric_limits<float>::infinity();
  axisOut = -1;
  sign = 0.0f;
  for (int i = 0; i < 3; ++i) {
    // Along this axis the ray never crosses a face, so it can only hit if it starts between the
    // two; skipping also avoids dividing by zero.
    if (std::fabs(d[i]) < kParallel) {
      if (o[i] < -h[i] || o[i] > h[i]) return false;
      continue;
    }
    float inv = 1.0f / d[i];
    float t0 = (-h[i] - o[i]) * inv;
    float t1 = (h[i] - o[i]) * inv;
    float s = -1.0f;  // entering through the -h face
    if (t0 > t1) {
      std::swap(t0, t1);
      s = 1.0f;
    }
    // The last slab entered is where the ray enters the box. From x = -3 along +x with h.x = 1, t0
    // = 2 and t1 = 4, giving distance 2 and sign -1. On a tie the lower axis keeps the face.
    if (t0 > tNear) {
      tNear = t0;
      axisOut = i;
      sign = s;
    }
    tFar = std::min(tFar, t1);
    if (tNear > tFar) return false;
  }
  // A negative tNear means the origin is inside or the box lies behind. The axis and sign may
  // already have been overwritten when this fails; tEnter has not.
  if (axisOut < 0 || tNear < 0.0f || tNear > maxDistance) return false;
  tEnter = tNear;
  return true;
}

bool insideBox(Vector3 local, Vector3 h) {
  return std::fabs(local.x) <= h.x && std::fabs(local.y) <= h.y && std::fabs(local.z) <= h.z;
}

// Entry distance of a ray (origin outside) into a capsule; negative when none.
float capsuleEntry(Vector3 o, Vector3 d, Vector3 a, Vector3 b, float r) {
  Vector3 ba = b - a;
  Vector3 oa = o - a;
  float baba = glm::dot(ba, ba);
  float bard = glm::dot(ba, d);
  float baoa = glm::dot(ba, oa);
  float rdoa = glm::dot(d, oa);
  float oaoa = glm::dot(oa, oa);
  // Squared axis length times the squared sine of the angle between ray and axis, so it nears zero
  // as they become parallel and could not be divided by below.
  float qa = baba - bard * bard;
  auto sphereEntry = [&](Vector3 c) {
    Vector3 oc = o - c;
    float hb = glm::dot(d, oc);
    float qc = glm::dot(oc, oc) - r * r;
    float disc = hb * hb - qc;
    if (disc < 0.0f) return -1.0f;
    return -hb - std::sqrt(disc);
  };
  if (baba < kParallel || qa < kParallel * baba) {
    // Degenerate segment or a ray along the axis: the nearer end sphere decides.
    float ta = sphereEntry(a);
    float tb = sphereEntry(b);
    if (ta < 0.0f) return tb;
    if (tb < 0.0f) return ta;
    return std::min(ta, tb);
  }
  // Quadratic for the infinite cylinder, scaled by baba to avoid normalising the axis. With a =
  // (0,0,0), b = (0,2,0), r = 1 and a ray from (-3,1,0) along +x: qa = 4, qb = -12, qc = 32, so t
  // = (12 - 4) / 4 = 2.
  float qb = baba * rdoa - baoa * bard;
  float qc = baba * oaoa - baoa * baoa - r * r * baba;
  float disc = qb * qb - qa * qc;
  if (disc < 0.0f) return -1.0f;
  float t = (-qb - std::sqrt(disc)) / qa;
  float y = baoa + t * bard;
  // y is the hit's place along the axis times baba, so the segment spans 0 to baba; past either
  // end only that end's sphere can be met.
  if (y > 0.0f && y < baba) return t;
  return sphereEntry(y <= 0.0f ? a : b);
}

}  // namespace

Vector3 closestPointOnSegment(Vector3 p, Vector3 a, Vector3 b) {
  Vector3 ab = b - a;
  float len2 = glm::dot(ab, ab);
  if (len2 <= 0.0f) return a;
  float t = std::clamp(glm::dot(p - a, ab) / len2, 0.0f, 1.0f);
  return a + ab * t;
}

Vector3 closestPointOnBox(Vector3 p, const OrientedBox& box) {
  // The transpose serves as the inverse rotation, so the axes must be orthonormal.
  Vector3 local = glm::transpose(box.axes) * (p - box.center);
  local = glm::clamp(local, -box.halfExtents, box.halfExtents);
  return box.center + box.axes * local;
}

// Ericson, Real-Time Collision Detection, 5.1.5.
Vector3 closestPointOnTriangle(Vector3 p, Vector3 a, Vector3 b, Vector3 c) {
  Vector3 ab = b - a, ac = c - a, ap = p - a;
  float d1 = glm::dot(ab, ap), d2 = glm::dot(ac, ap);
  if (d1 <= 0.0f && d2 <= 0.0f) return a;
  Vector3 bp = p - b;
  float d3 = glm::dot(ab, bp), d4 = glm::dot(ac, bp);
  if (d3 >= 0.0f && d4 <= d3) return b;
  float vc = d1 * d4 - d3 * d2;
  if (vc <= 0.0f && d1 >= 0.0f && d3 <= 0.0f) return a + ab * (d1 / (d1 - d3));
  Vector3 cp = p - c;
  float d5 = glm::dot(ab, cp), d6 = glm::dot(ac, cp);
  if (d6 >= 0.0f && d5 <= d6) return c;
  float vb = d5 * d2 - d1 * d6;
  if (vb <= 0.0f && d2 >= 0.0f && d6 <= 0.0f) return a + ac * (d2 / (d2 - d6));
  float va = d3 * d6 - d5 * d4;
  if (va <= 0.0f && (d4 - d3) >= 0.0f && (d5 - d6) >= 0.0f) {
    return b + (c - b) * ((d4 - d3) / ((d4 - d3) + (d5 - d6)));
  }
  // No corner or edge claimed p, so its projection falls inside and va, vb, vc are its
  // unnormalised barycentric weights. For a = (0,0,0), b = (4,0,0), c = (0,4,0), p = (1,1,5) they
  // are 128, 64, 64, giving (1,1,0).
  float denom = 1.0f / (va + vb + vc);
  return a + ab * (vb * denom) + ac * (vc * denom);
}

bool sphereOverlapsSphere(Vector3 p, float s, Vector3 center, float radius) {
  Vector3 delta = p - center;
  float r = s + radius;
  return glm::dot(delta, delta) <= r * r;
}

bool sphereOverlapsCapsule(Vector3 p, float s, const Capsule& capsule) {
  return sphereOverlapsSphere(p, s, closestPointOnSegment(p, capsule.a, capsule.b), capsule.radius);
}

bool sphereOverlapsBox(Vector3 p, float s, const OrientedBox& box) {
  Vector3 delta = p - closestPointOnBox(p, box);
  return glm::dot(delta, delta) <= s * s;
}

bool sweepSphere(Vector3 o, Vector3 d, float maxDistance, Vector3 center, float radius, RayHitInfo& hit) {
  Vector3 oc = o - center;
  float c = glm::dot(oc, oc) - radius * radius;
  // Touching counts as already inside, and a ray heading away is dropped next. Otherwise, with the
  // centre 5 ahead and radius 2, c = 21, b = -5, disc = 4 and t = 3.
  if (c <= 0.0f) return false;
  float b = glm::dot(d, oc);
  if (b > 0.0f) return false;
  float disc = b * b - c;
  if (disc < 0.0f) return false;
  float t = -b - std::sqrt(disc);
  if (t < 0.0f || t > maxDistance) return false;
  hit.distance = t;
  hit.normal = glm::normalize(o + d * t - center);
  return true;
}

bool rayEntersCapsule(Vector3 o, Vector3 d, float maxDistance, const Capsule& capsule, float grow, float& distance) {
  float r = capsule.radius + grow;
  // capsuleEntry needs an origin outside the grown capsule, so this test must come first.
  if (sphereOverlapsCapsule(o, 0.0f, {capsule.a, capsule.b, r})) return false;
  float t = capsuleEntry(o, d, capsule.a, capsule.b, r);
  if (t < 0.0f || t > maxDistance) return false;
  distance = t;
  return true;
}

Vector3 capsuleNormalAt(Vector3 p, Vector3 d, const Capsule& capsule) {
  Vector3 axisPoint = closestPointOnSegment(p, capsule.a, capsule.b);
  Vector3 n = p - axisPoint;
  float len = glm::length(n);
  // A point exactly on the axis has no outward direction, so the normal faces back along the ray.
  return len > 0.0f ? n / len : -d;
}

bool sweepCapsule(Vector3 o, Vector3 d, float maxDistance, const Capsule& capsule, float grow, RayHitInfo& hit) {
  float t = 0.0f;
  if (!rayEntersCapsule(o, d, maxDistance, capsule, grow, t)) return false;
  hit.distance = t;
  hit.normal = capsuleNormalAt(o + d * t, d, capsule);
  return true;
}

bool rayEntersBox(Vector3 o, Vector3 d, float maxDistance, const OrientedBox& box, BoxEntry& entry) {
  glm::mat3 toLocal = glm::transpose(box.axes);
  Vector3 lo = toLocal * (o - box.center);
  if (insideBox(lo, box.halfExtents)) return false;
  Vector3 ld = toLocal * d;
  return raySlabs(lo, ld, box.halfExtents, maxDistance, entry.distance, entry.axis, entry.sign);
}

bool sweepBox(Vector3 o, Vector3 d, float maxDistance, const OrientedBox& box, float grow, RayHitInfo& hit) {
  if (grow <= 0.0f) {
    BoxEntry entry;
    if (!rayEntersBox(o, d, maxDistance, box, entry)) return false;
    hit.distance = entry.distance;
    hit.normal = boxFaceNormal(box, entry);
    return true;
  }
  glm::mat3 toLocal = glm::transpose(box.axes);
  Vector3 lo = toLocal * (o - box.center);
  Vector3 ld = toLocal * d;
  const Vector3& h = box.halfExtents;
  if (sphereOverlapsBox(o, grow, box)) return false;

  // Against the box grown by a sphere: the grown AABB first; an entry in a face region is exact,
  // otherwise the edges (capsules) and the three one-axis-grown boxes decide.
  float t = 0.0f, sign = 0.0f;
  int axis = -1;
  if (!raySlabs(lo, ld, h + Vector3(grow), maxDistance, t, axis, sign)) return false;
  Vector3 p = lo + ld * t;
  // With at most one axis beyond the original extents, the hit is on a flat face and t stands. For
  // h = 1 and grow = 0.5, (-1.5, 0.2, 0) counts one; (-1.5, 1.2, 0) counts two and may be in the
  // gap outside a rounded edge.
  int outside = 0;
  for (int i = 0; i < 3; ++i) outside += std::fabs(p[i]) > h[i] ? 1 : 0;
  if (outside > 1) {
    // The rounded box is the union of three boxes, each grown on one axis, and twelve edge
    // capsules whose end spheres round the corners, so the earliest entry among them is the
    // answer. Infinity left over means the ray slipped past a corner or edge.
    float best = std::numeric_limits<float>::infinity();
    for (int i = 0; i < 3; ++i) {
      Vector3 grown = h;
      grown[i] += grow;
      float ti = 0.0f, si = 0.0f;
      int ai = -1;
      if (raySlabs(lo, ld, grown, maxDistance, ti, ai, si)) best = std::min(best, ti);
    }
    for (int i = 0; i < 3; ++i) {
      int j = (i + 1) % 3, k = (i + 2) % 3;
      for (int sj = -1; sj <= 1; sj += 2) {
        for (int sk = -1; sk <= 1; sk += 2) {
          Vector3 a{0.0f}, b{0.0f};
          a[i] = -h[i];
          b[i] = h[i];
          a[j] = b[j] = sj * h[j];
          a[k] = b[k] = sk * h[k];
          float te = capsuleEntry(lo, ld, a, b, grow);
          if (te >= 0.0f && te <= maxDistance) best = std::min(best, te);
        }
      }
    }
    if (!std::isfinite(best)) return false;
    t = best;
  }
  Vector3 centerAt = o + d * t;
  Vector3 n = centerAt - closestPointOnBox(centerAt, box);
  float len = glm::length(n);
  Vector3 faceNormal{0.0f};
  faceNormal[axis] = sign;
  hit.distance = t;
  // When the sphere's centre practically touches the box the difference is too short to normalise,
  // so the face entered on the grown box gives the normal, turned back to world space.
  hit.normal = len > 1e-6f ? n / len : box.axes * faceNormal;
  return true;
}

}  // namespace furtif::physics_detail
