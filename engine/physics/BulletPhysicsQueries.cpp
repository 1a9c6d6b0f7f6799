// Ray casts, sphere casts and sphere overlaps: candidates from our trees, exact tests per shape.
#include <BulletCollision/CollisionShapes/btTriangleCallback.h>
#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <utility>

#include "engine/physics/BulletConversions.h"
#include "engine/physics/BulletPhysics.h"
#include "engine/physics/ColliderGeometry.h"
#include "platform/DebugDraw.h"
#include "platform/GameObject.h"

namespace furtif {

using physics_detail::ColliderProxy;
using physics_detail::RayHitInfo;
using physics_detail::toBt;
using physics_detail::toGlm;

namespace {

struct MeshRayCallback : btTriangleRaycastCallback {
  using btTriangleRaycastCallback::btTriangleRaycastCallback;
  btScalar best = 1.0f;
  btVector3 normal{0, 0, 0};
  bool hit = false;
  btScalar reportHit(const btVector3& hitNormalLocal, btScalar hitFraction, int, int) override {
    if (hitFraction < best) {
      best = hitFraction;
      normal = hitNormalLocal;
      hit = true;
    }
    return hitFraction;
  }
};

// Closest triangle point to a sphere centre, among triangles near it.
struct MeshClosestCallback : btTriangleCallback {
  btVector3 p;
  float bestDistance2;
  btVector3 best{0, 0, 0};
  bool found = false;
  MeshClosestCallback(const btVector3& point, float radius) : p(point), bestDistance2(radius * radius) {}
  void processTriangle(btVector3* tri, int, int) override {
    Vector3 q = physics_detail::closestPointOnTriangle(toGlm(p), toGlm(tri[0]), toGlm(tri[1]), toGlm(tri[2]));
    float d2 = glm::dot(q - toGlm(p), q - toGlm(p));
    if (d2 <= bestDistance2) {
      bestDistance2 = d2;
      best = toBt(q);
      found = true;
    }
  }
};

bool meshClosestPoint(const ColliderProxy& proxy, Vector3 p, float radius, Vector3& closest) {
  auto* mesh = dynamic_cast<btBvhTriangleMeshShape*>(proxy.shape.get());
  if (!mesh) return false;
  btVector3 local = proxy.pose.invXform(toBt(p));
  btVector3 r(radius, radius, radius);
  MeshClosestCallback cb(local, radius);
  mesh->processAllTriangles(&cb, local - r, local + r);
  if (!cb.found) return false;
  closest = toGlm(proxy.pose * cb.best);
  return true;
}

bool overlaps(const ColliderProxy& proxy, Vector3 p, float radius, Vector3* closest) {
  using namespace physics_detail;
  switch (proxy.key.kind) {
    case ColliderShape::Box:
      if (!sphereOverlapsBox(p, radius, proxy.box)) return false;
      if (closest) *closest = closestPointOnBox(p, proxy.box);
      return true;
    case ColliderShape::Sphere: {
      if (!sphereOverlapsSphere(p, radius, proxy.sphereCenter, proxy.sphereRadius)) return false;
      if (closest) {
        Vector3 d = p - proxy.sphereCenter;
        float len = glm::length(d);
        *closest = len > proxy.sphereRadius ? proxy.sphereCenter + d * (proxy.sphereRadius / len) : p;
      }
      return true;
    }
    case ColliderShape::Capsule: {
      if (!sphereOverlapsCapsule(p, radius, proxy.capsule)) return false;
      if (closest) {
        Vector3 axisPoint = closestPointOnSegment(p, proxy.capsule.a, proxy.capsule.b);
        Vector3 d = p - axisPoint;
        float len = glm::length(d);
        *closest = len > proxy.capsule.radius ? axisPoint + d * (proxy.capsule.radius / len) : p;
      }
      return true;
    }
    case ColliderShape::Mesh: {
      Vector3 q;
      if (!meshClosestPoint(proxy, p, radius, q)) return false;
      if (closest) *closest = q;
      return true;
    }
  }
  return false;
}

// A sweep of a sphere (radius 0: a ray) from outside the collider: first entry.
bool sweep(const ColliderProxy& proxy, Vector3 o, Vector3 d, float maxDistance, float radius, RayHitInfo& hit) {
  using namespace physics_detail;
  switch (proxy.key.kind) {
    case ColliderShape::Box:
      return sweepBox(o, d, maxDistance, proxy.box, radius, hit);
    case ColliderShape::Sphere:
      return sweepSphere(o, d, maxDistance, proxy.sphereCenter, proxy.sphereRadius + radius, hit);
    case ColliderShape::Capsule:
      return sweepCapsule(o, d, maxDistance, proxy.capsule, radius, hit);
    case ColliderShape::Mesh: {
      auto* mesh = dynamic_cast<btBvhTriangleMeshShape*>(proxy.shape.get());
      if (!mesh) return false;
      btVector3 from = toBt(o);
      btVector3 to = toBt(o + d * maxDistance);
      if (radius <= 0.0f) {
        btVector3 localFrom = proxy.pose.invXform(from);
        btVector3 localTo = proxy.pose.invXform(to);
        MeshRayCallback cb(localFrom, localTo);
        mesh->performRaycast(&cb, localFrom, localTo);
        if (!cb.hit) return false;
        hit.distance = cb.best * maxDistance;
        hit.normal = glm::normalize(toGlm(proxy.pose.getBasis() * cb.normal));
        return true;
      }
      btSphereShape sphere(radius);
      btTransform start(btQuaternion::getIdentity(), from);
      btTransform end(btQuaternion::getIdentity(), to);
      btCollisionWorld::ClosestConvexResultCallback cb(from, to);
      btCollisionWorld::objectQuerySingle(&sphere, start, end, proxy.queryObject.get(), proxy.shape.get(), proxy.pose,
                                          cb, 0.0f);
      if (!cb.hasHit()) return false;
      hit.distance = cb.m_closestHitFraction * maxDistance;
      hit.normal = glm::normalize(toGlm(cb.m_hitNormalWorld));
      return true;
    }
  }
  return false;
}

RaycastHit makeHit(const ColliderProxy& proxy, Vector3 point, Vector3 normal, float distance) {
  RaycastHit hit;
  hit.collider = proxy.collider;
  hit.rigidbody = proxy.rigidbody;
  hit.point = point;
  hit.normal = normal;
  hit.distance = distance;
  return hit;
}

struct QueryFilter {
  LayerMask mask;
  bool ignoreTriggers;
  bool accepts(const ColliderProxy& proxy) const {
    return (mask & layers::bit(proxy.layer)) != 0 && !(ignoreTriggers && proxy.trigger);
  }
};

// Every object a convex sweep touches, not only the first.

// ---- Fans of rays ---------------------------------------------------------------------------

// Colliders' boxes grow by this much before their directions are taken, which covers rays
// whose origins lie a rounding error off their half-line from the centre.
constexpr float kFanSlack = 1e-3f;
constexpr float kFanOnLine = 1e-4f;
constexpr float kWholeTurn = 4.0f;  // in pseudo-angle units
constexpr float kAngleSlack = 1e-5f;

// A stand-in for the angle of (x, z), increasing with it, in [0, 4); (x, z) must not be zero.
// No trigonometry and no branch (a cone's corners fall on every side): 0 along +x, 1 along +z,
// 2 along -x, 3 along -z; what rounds up to a whole turn is 0.
float pseudoAngle(float x, float z) {
  const float r = x / (std::fabs(x) + std::fabs(z));
  const float angle = z >= 0.0f ? 1.0f - r : 3.0f + r;
  return angle < kWholeTurn ? angle : 0.0f;
}

// The directions from the centre into the box, as a first pseudo-angle and a width; a box
// around the centre takes every direction.
std::pair<float, float> directionsInto(Vector3 lo, Vector3 hi, Vector3 center) {
  const float x0 = lo.x - kFanSlack - center.x, x1 = hi.x + kFanSlack - center.x;
  const float z0 = lo.z - kFanSlack - center.z, z1 = hi.z + kFanSlack - center.z;
  if (x0 <= 0.0f && x1 >= 0.0f && z0 <= 0.0f && z1 >= 0.0f) return {0.0f, kWholeTurn + 1.0f};
  // A box that leaves out the centre spans less than half a turn: measure the corners from one.
  const float reference = pseudoAngle(x0, z0);
  float low = 0.0f, high = 0.0f;
  const float xs[3] = {x1, x0, x1};
  const float zs[3] = {z0, z1, z1};
  for (int corner = 0; corner < 3; ++corner) {
    float relative = pseudoAngle(xs[corner], zs[corner]) - reference;
    relative = relative > 2.0f ? relative - kWholeTurn : relative;
    relative = relative <= -2.0f ? relative + kWholeTurn : relative;
    low = std::min(low, relative);
    high = std::max(high, relative);
  }
  return {reference + low - kAngleSlack, high - low + 2.0f * kAngleSlack};
}

// The fan's rays are looked up by bins of pseudo-angle, about as fine as a cone's rays are
// apart: a ray is found in its bin or a step on. A power of two, for exact bin edges.
constexpr int kFanAngleBins = 512;

// Truncates a scaled value into [0, last]; below zero (or not a number) gives 0.
int clampedIndex(float scaled, int last) {
  if (!(scaled > 0.0f)) return 0;
  return scaled < static_cast<float>(last) ? static_cast<int>(scaled) : last;
}

int angleBin(float angle) { return clampedIndex(angle * (kFanAngleBins / kWholeTurn), kFanAngleBins); }

// Horizontal distance from the centre to the nearest point of [lo, hi].
float flatDistance(Vector3 center, Vector3 lo, Vector3 hi) {
  const float dx = std::max({lo.x - center.x, 0.0f, center.x - hi.x});
  const float dz = std::max({lo.z - center.z, 0.0f, center.z - hi.z});
  return std::sqrt(dx * dx + dz * dz);
}

Vector3 inverseDirection(Vector3 d) {
  Vector3 inv;
  for (int i = 0; i < 3; ++i) inv[i] = std::fabs(d[i]) > 1e-12f ? 1.0f / d[i] : std::copysign(1e30f, d[i]);
  return inv;
}

// Whether the slab test of the ray against [lo, hi] meets it within `far`.
bool rayMeetsBox(Vector3 o, Vector3 inverse, Vector3 lo, Vector3 hi, float far) {
  float tNear = 0.0f, tFar = far;
  for (int i = 0; i < 3; ++i) {
    const float inv = inverse[i];
    float t0 = (lo[i] - o[i]) * inv;
    float t1 = (hi[i] - o[i]) * inv;
    if (t0 > t1) std::swap(t0, t1);
    tNear = std::max(tNear, t0);
    tFar = std::min(tFar, t1);
  }
  return tNear <= tFar;
}

// Whether every point of [lo, hi] lies inside the capsule or sphere by a margin far wider than
// the rounding of the exact tests: a ray from inside a shape never hits it (a guard's own
// capsule around its cone), so its tests can be skipped without changing an answer. Convex
// shapes: the corners decide. Worked in double precision.
bool surelyInside(const ColliderProxy& proxy, Vector3 lo, Vector3 hi) {
  using glm::dvec3;
  dvec3 a, b;
  double radius = 0.0;
  if (proxy.key.kind == ColliderShape::Capsule) {
    a = dvec3(proxy.capsule.a);
    b = dvec3(proxy.capsule.b);
    radius = proxy.capsule.radius;
  } else if (proxy.key.kind == ColliderShape::Sphere) {
    a = b = dvec3(proxy.sphereCenter);
    radius = proxy.sphereRadius;
  } else {
    return false;
  }
  const dvec3 extreme = glm::max(glm::abs(dvec3(lo)), glm::abs(dvec3(hi)));
  const double reach = std::max({extreme.x, extreme.y, extreme.z});
  const double inner = radius - (1e-3 + 1e-5 * (reach + radius));
  if (!(inner > 0.0)) return false;
  const dvec3 axis = b - a;
  const double axisLength2 = glm::dot(axis, axis);
  for (int corner = 0; corner < 8; ++corner) {
    const dvec3 p{(corner & 1) ? hi.x : lo.x, (corner & 2) ? hi.y : lo.y, (corner & 4) ? hi.z : lo.z};
    const double t = axisLength2 > 0.0 ? std::clamp(glm::dot(p - a, axis) / axisLength2, 0.0, 1.0) : 0.0;
    const dvec3 offset = p - (a + axis * t);
    if (glm::dot(offset, offset) >= inner * inner) return false;
  }
  return true;
}

// Whether a ray surely passes beside an upright capsule (a guard): seen from above, its line
// stays farther from the axis than the radius by a margin far wider than the rounding of the
// exact test, which would find no entry either. Worked in double precision.
bool surelyPassesBeside(Vector3 o, Vector3 d, const physics_detail::Capsule& capsule) {
  if (capsule.a.x != capsule.b.x || capsule.a.z != capsule.b.z) return false;
  const double dx = d.x, dz = d.z;
  const double flat2 = dx * dx + dz * dz;
  if (!(flat2 > 1e-12)) return false;
  const double ox = static_cast<double>(capsule.a.x) - o.x;
  const double oz = static_cast<double>(capsule.a.z) - o.z;
  const double cross = dx * oz - dz * ox;
  const double scale = std::max({std::fabs(capsule.a.x), std::fabs(capsule.a.z), std::fabs(o.x), std::fabs(o.z)});
  const double reach = capsule.radius + 1e-3 + 1e-5 * (scale + capsule.radius);
  return cross * cross > reach * reach * flat2;
}

// Whether a sphere surely overlaps the collider: a point of the shape (a box's centre, a
// capsule's end, a sphere's centre) lies inside it by a margin far wider than the rounding of
// the exact test, which would say the same at a higher cost (a guard's sight takes in every
// collider within 20 of it, nearly all of them well inside).
bool surelyOverlaps(const ColliderProxy& proxy, Vector3 center, float radius) {
  Vector3 point{0.0f};
  float reach = radius;
  switch (proxy.key.kind) {
    case ColliderShape::Box: point = proxy.box.center; break;
    case ColliderShape::Capsule: point = proxy.capsule.a; break;
    case ColliderShape::Sphere:
      point = proxy.sphereCenter;
      reach += proxy.sphereRadius;
      break;
    case ColliderShape::Mesh: return false;
  }
  const glm::dvec3 offset = glm::dvec3(point) - glm::dvec3(center);
  const glm::dvec3 extreme = glm::max(glm::abs(glm::dvec3(point)), glm::abs(glm::dvec3(center)));
  const double inner = reach - (1e-3 + 1e-5 * (std::max({extreme.x, extreme.y, extreme.z}) + reach));
  return inner > 0.0 && glm::dot(offset, offset) < inner * inner;
}

}  // namespace

// ---- Queries -------------------------------------------------------------------------------

// How far a query must look to leave every collider behind: bounds an unlimited query.
float BulletPhysics::reachDistance(Vector3 origin, float radius) const {
  Vector3 lo = glm::min(staticTree_.lo(), moverTree_.lo());
  Vector3 hi = glm::max(staticTree_.hi(), moverTree_.hi());
  if (lo.x > hi.x) return 0.0f;
  Vector3 far = glm::max(glm::abs(origin - lo), glm::abs(origin - hi));
  return glm::length(far) + radius + 1.0f;
}

RaycastHit BulletPhysics::raycast(Vector3 origin, Vector3 direction, float maxDistance, LayerMask mask,
                                  TriggerQuery triggers) {
  float len = glm::length(direction);
  if (!(len > 1e-12f) || !(maxDistance > 0.0f)) return {};
  ensureSynced();
  ensureTrees();
  Vector3 d = direction / len;
  float best = std::isfinite(maxDistance) ? maxDistance : reachDistance(origin, 0.0f);
  if (best <= 0.0f) return {};
  QueryFilter filter{mask, triggers == TriggerQuery::Ignore};
  const ColliderProxy* bestProxy = nullptr;
  RayHitInfo bestHit;
  auto visit = [&](const ColliderProxy& proxy, float& limit) {
    if (!filter.accepts(proxy)) return;
    RayHitInfo hit;
    if (!sweep(proxy, origin, d, limit, 0.0f, hit)) return;
    if (!bestProxy || hit.distance < bestHit.distance ||
        (hit.distance == bestHit.distance && proxy.id < bestProxy->id)) {
      bestProxy = &proxy;
      bestHit = hit;
      limit = hit.distance;
    }
  };
  staticTree_.raycast(origin, d, best, visit);
  moverTree_.raycast(origin, d, best, visit);
  if (!bestProxy) return {};
  return makeHit(*bestProxy, origin + d * bestHit.distance, bestHit.normal, bestHit.distance);
}

// Orders the rays on their half-line by angle: a cone's rays come in turning order (either
// way), perhaps passing the zero angle once, which a reversal and a rotation sort; others are
// sorted. Then notes each
// angle bin's first ray.
void BulletPhysics::sortFanByAngle() {
  const auto angleOf = [this](int i) { return fanRays_[static_cast<std::size_t>(i)].angle; };
  const std::size_t n = fanByAngle_.size();
  std::size_t descents = 0, wrap = 0;
  const auto countDescents = [&] {
    descents = 0;
    for (std::size_t k = 1; k < n; ++k) {
      if (angleOf(fanByAngle_[k]) < angleOf(fanByAngle_[k - 1])) {
        ++descents;
        wrap = k;
      }
    }
  };
  countDescents();
  // Headings turn clockwise, pseudo-angles counterclockwise: a cone comes in reverse.
  if (2 * descents > n) {
    std::reverse(fanByAngle_.begin(), fanByAngle_.end());
    countDescents();
  }
  if (descents == 1 && angleOf(fanByAngle_[n - 1]) <= angleOf(fanByAngle_[0])) {
    std::rotate(fanByAngle_.begin(), fanByAngle_.begin() + static_cast<std::ptrdiff_t>(wrap), fanByAngle_.end());
  } else if (descents > 0) {
    std::sort(fanByAngle_.begin(), fanByAngle_.end(), [&](int a, int b) {
      return angleOf(a) < angleOf(b) || (angleOf(a) == angleOf(b) && a < b);
    });
  }
  fanAngles_.clear();
  for (int i : fanByAngle_) fanAngles_.push_back(angleOf(i));
  // Bin edges are exact (a power of two), so a ray lies at or past the start of bin b when its
  // own bin is b or later: bin b starts at the number of rays in the bins before it.
  fanBinStart_.assign(kFanAngleBins + 2, 0u);
  for (float angle : fanAngles_) ++fanBinStart_[static_cast<std::size_t>(angleBin(angle)) + 1];
  for (std::size_t bin = 1; bin <= kFanAngleBins; ++bin) fanBinStart_[bin] += fanBinStart_[bin - 1];
  // Past the last ray, an angle no lookup goes beyond.
  fanAngles_.push_back(std::numeric_limits<float>::infinity());
}

// Nearest first, by buckets of distance: the order only lets near hits prune the candidates
// behind them (a candidate is passed over only when it cannot come nearer than a ray's hit, so
// the answers do not depend on it), and a counting sort costs no comparisons.
void BulletPhysics::sortFanCandidates() {
  constexpr int kBuckets = 64;
  constexpr float kPerUnit = 2.0f;
  const auto bucketOf = [](float distance) { return clampedIndex(distance * kPerUnit, kBuckets - 1); };
  std::array<std::uint32_t, kBuckets + 1> starts{};
  for (const FanCandidate& candidate : fanOrder_) ++starts[static_cast<std::size_t>(bucketOf(candidate.distance)) + 1];
  for (std::size_t b = 1; b <= kBuckets; ++b) starts[b] += starts[b - 1];
  fanSorted_.resize(fanOrder_.size());
  for (const FanCandidate& candidate : fanOrder_) {
    fanSorted_[starts[static_cast<std::size_t>(bucketOf(candidate.distance))]++] = candidate;
  }
}

void BulletPhysics::raycastFan(Vector3 center, std::span<const FanRay> rays, std::span<RaycastHit> hits,
                              LayerMask mask, TriggerQuery triggers) {
  ensureSynced();
  ensureTrees();
  const std::size_t count = std::min(rays.size(), hits.size());
  // Each ray's length as raycast would take it, and the box around every ray.
  fanRays_.resize(count);
  fanByAngle_.clear();
  fanOffLine_.clear();
  Vector3 lo{std::numeric_limits<float>::max()};
  Vector3 hi{std::numeric_limits<float>::lowest()};
  float farthest = 0.0f;  // horizontal reach of the rays on their half-line, from the centre
  Vector3 originsLo{std::numeric_limits<float>::max()};
  Vector3 originsHi{std::numeric_limits<float>::lowest()};
  for (std::size_t i = 0; i < count; ++i) {
    const FanRay& ray = rays[i];
    hits[i] = {};
    FanRayState& state = fanRays_[i];
    state.bestProxy = nullptr;
    const float len = glm::length(ray.direction);
    if (!(len > 1e-12f) || !(ray.maxDistance > 0.0f)) continue;
    state.direction = ray.direction / len;
    state.best = std::isfinite(ray.maxDistance) ? ray.maxDistance : reachDistance(ray.origin, 0.0f);
    const Vector3 end = ray.origin + state.direction * state.best;
    lo = glm::min(lo, glm::min(ray.origin, end));
    hi = glm::max(hi, glm::max(ray.origin, end));
    originsLo = glm::min(originsLo, ray.origin);
    originsHi = glm::max(originsHi, ray.origin);
    // A ray on its half-line from the centre (seen from above) meets only boxes in its direction.
    const Vector2 fromCenter{ray.origin.x - center.x, ray.origin.z - center.z};
    const Vector2 along{state.direction.x, state.direction.z};
    const float flat = glm::length(along);
    const bool onHalfLine = flat > 1e-6f &&
                            std::fabs(fromCenter.x * along.y - fromCenter.y * along.x) <= kFanOnLine * flat &&
                            glm::dot(fromCenter, along) >= -kFanOnLine;
    if (!onHalfLine) {
      fanOffLine_.push_back(static_cast<int>(i));
      continue;
    }
    state.angle = pseudoAngle(along.x, along.y);
    state.originOffset = glm::length(fromCenter);
    farthest = std::max(farthest, state.originOffset + state.best);
    fanByAngle_.push_back(static_cast<int>(i));
  }
  if (lo.x > hi.x) return;
  sortFanByAngle();

  QueryFilter filter{mask, triggers == TriggerQuery::Ignore};
  fanCandidates_.clear();
  auto collect = [&](const ColliderProxy& proxy) {
    if (filter.accepts(proxy)) fanCandidates_.push_back(&proxy);
  };
  staticTree_.overlap(lo - Vector3(kFanSlack), hi + Vector3(kFanSlack), collect);
  moverTree_.overlap(lo - Vector3(kFanSlack), hi + Vector3(kFanSlack), collect);
  fanOrder_.clear();
  const bool allOnLine = fanOffLine_.empty();
  const std::size_t onLine = fanByAngle_.size();
  // The rays on their half-line that point into a candidate's box: one range of fanByAngle_,
  // or two when the box spans the zero angle.
  struct RayRanges {
    std::size_t begin[2] = {0, 0};
    std::size_t end[2] = {0, 0};
    bool empty() const { return begin[0] >= end[0] && begin[1] >= end[1]; }
  };
  // The first ray at (or past) an angle: from its bin's first ray, a step or two on.
  const auto position = [this](float angle, bool after) {
    std::size_t k = fanBinStart_[static_cast<std::size_t>(angleBin(angle))];
    // Mostly one step or none, taken without a branch.
    const auto before = [&](std::size_t at) { return (fanAngles_[at] < angle) | (after & (fanAngles_[at] == angle)); };
    k += before(k) ? 1 : 0;
    while (before(k)) ++k;
    return k;
  };
  const auto raysInto = [&](std::pair<float, float> directions) {
    RayRanges ranges;
    if (onLine == 0) return ranges;
    const auto [first, width] = directions;
    if (width >= kWholeTurn) {
      ranges.end[0] = onLine;
      return ranges;
    }
    float from = first;
    while (from < 0.0f) from += kWholeTurn;
    while (from >= kWholeTurn) from -= kWholeTurn;
    const float to = from + width;
    ranges.begin[0] = position(from, false);
    ranges.end[0] = position(std::min(to, kWholeTurn), true);
    if (to >= kWholeTurn) ranges.end[1] = position(to - kWholeTurn, true);
    return ranges;
  };
  for (const ColliderProxy* proxy : fanCandidates_) {
    if (proxy->key.kind != ColliderShape::Box && proxy->key.kind != ColliderShape::Mesh &&
        surelyInside(*proxy, originsLo, originsHi)) {
      continue;
    }
    const float distance = flatDistance(center, proxy->aabbLo, proxy->aabbHi) - kFanSlack;
    // Beyond every ray on its half-line, or beside them all, and no other ray to meet it.
    if (allOnLine && distance > farthest + kFanSlack) continue;
    const auto directions = directionsInto(proxy->aabbLo, proxy->aabbHi, center);
    const RayRanges ranges = raysInto(directions);
    if (allOnLine && ranges.empty()) continue;
    fanOrder_.push_back({proxy, distance, static_cast<std::uint32_t>(ranges.begin[0]),
                         static_cast<std::uint32_t>(ranges.end[0]), static_cast<std::uint32_t>(ranges.end[1])});
  }
  sortFanCandidates();

  // The entry alone for each candidate; the normal only for the hit a ray keeps. A candidate a
  // ray points into almost always meets its box: only Bullet's costlier mesh test is worth a
  // box test first.
  auto test = [&](FanRayState& ray, const Vector3& origin, const ColliderProxy& proxy) {
    float distance = 0.0f;
    physics_detail::BoxEntry face;
    Vector3 normal{0.0f};
    switch (proxy.key.kind) {
      case ColliderShape::Box:
        if (!physics_detail::rayEntersBox(origin, ray.direction, ray.best, proxy.box, face)) return;
        distance = face.distance;
        break;
      case ColliderShape::Capsule:
        if (surelyPassesBeside(origin, ray.direction, proxy.capsule)) return;
        if (!physics_detail::rayEntersCapsule(origin, ray.direction, ray.best, proxy.capsule, 0.0f, distance)) return;
        break;
      case ColliderShape::Mesh:
        if (!rayMeetsBox(origin, inverseDirection(ray.direction), proxy.aabbLo, proxy.aabbHi, ray.best)) return;
        [[fallthrough]];
      case ColliderShape::Sphere: {
        RayHitInfo hit;
        if (!sweep(proxy, origin, ray.direction, ray.best, 0.0f, hit)) return;
        distance = hit.distance;
        normal = hit.normal;
        break;
      }
    }
    if (!ray.bestProxy || distance < ray.best || (distance == ray.best && proxy.id < ray.bestProxy->id)) {
      ray.bestProxy = &proxy;
      ray.best = distance;
      ray.bestFace = face;
      ray.bestNormal = normal;
    }
  };
  // Each candidate meets the rays on their half-line whose directions point into its box and
  // whose best hit so far is not nearer than the box; along such a ray, a candidate lies no
  // nearer than its distance from the centre less the origin's.
  auto testRange = [&](const FanCandidate& candidate, std::size_t begin, std::size_t end) {
    for (std::size_t k = begin; k < end; ++k) {
      const auto i = static_cast<std::size_t>(fanByAngle_[k]);
      FanRayState& ray = fanRays_[i];
      if (candidate.distance - ray.originOffset > ray.best + kFanSlack) continue;
      test(ray, rays[i].origin, *candidate.proxy);
    }
  };
  for (const FanCandidate& candidate : fanSorted_) {
    testRange(candidate, candidate.firstRay, candidate.endRay);
    testRange(candidate, 0, candidate.endWrapped);
    for (int i : fanOffLine_) test(fanRays_[static_cast<std::size_t>(i)], rays[static_cast<std::size_t>(i)].origin,
                                   *candidate.proxy);
  }
  for (std::size_t i = 0; i < count; ++i) {
    const FanRayState& ray = fanRays_[i];
    if (!ray.bestProxy) continue;
    const ColliderProxy& proxy = *ray.bestProxy;
    const Vector3 point = rays[i].origin + ray.direction * ray.best;
    Vector3 normal = ray.bestNormal;
    if (proxy.key.kind == ColliderShape::Box) normal = physics_detail::boxFaceNormal(proxy.box, ray.bestFace);
    if (proxy.key.kind == ColliderShape::Capsule) normal = physics_detail::capsuleNormalAt(point, ray.direction, proxy.capsule);
    hits[i] = makeHit(proxy, point, normal, ray.best);
  }
}

std::vector<RaycastHit> BulletPhysics::sphereCastAll(Vector3 origin, float radius, Vector3 direction,
                                                     float maxDistance, LayerMask mask, TriggerQuery triggers) {
  ensureSynced();
  ensureTrees();
  radius = std::max(radius, 0.0f);
  float len = glm::length(direction);
  bool hasDirection = len > 1e-12f && maxDistance > 0.0f;
  Vector3 d = hasDirection ? direction / len : Vector3(0.0f, 0.0f, 1.0f);
  float reach = !hasDirection ? 0.0f : std::isfinite(maxDistance) ? maxDistance : reachDistance(origin, radius);
  QueryFilter filter{mask, triggers == TriggerQuery::Ignore};
  std::vector<std::pair<std::uint64_t, RaycastHit>> found;
  auto visit = [&](const ColliderProxy& proxy) {
    if (!filter.accepts(proxy)) return;
    Vector3 closest{0.0f};
    if (overlaps(proxy, origin, radius, &closest)) {
      found.emplace_back(proxy.id, makeHit(proxy, closest, -d, 0.0f));
      return;
    }
    RayHitInfo hit;
    if (reach > 0.0f && sweep(proxy, origin, d, reach, radius, hit)) {
      Vector3 center = origin + d * hit.distance;
      found.emplace_back(proxy.id, makeHit(proxy, center - hit.normal * radius, hit.normal, hit.distance));
    }
  };
  staticTree_.sweep(origin, d, reach, radius, visit);
  moverTree_.sweep(origin, d, reach, radius, visit);
  std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) {
    return a.second.distance != b.second.distance ? a.second.distance < b.second.distance : a.first < b.first;
  });
  std::vector<RaycastHit> hits;
  hits.reserve(found.size());
  for (auto& [id, hit] : found) hits.push_back(hit);
  return hits;
}

void BulletPhysics::overlapSphereInto(std::vector<Collider*>& colliders, Vector3 center, float radius, LayerMask mask,
                                      TriggerQuery triggers) {
  ensureSynced();
  ensureTrees();
  radius = std::max(radius, 0.0f);
  const bool ignoreTriggers = triggers == TriggerQuery::Ignore;
  // Sorted by id kept beside each entry: no pointer chasing while sorting.
  auto& found = overlapFound_;
  found.clear();
  auto exact = [&](const ColliderProxy& proxy) {
    return surelyOverlaps(proxy, center, radius) || overlaps(proxy, center, radius, nullptr);
  };
  staticTree_.overlapSphere(center, radius, mask, ignoreTriggers, found, exact);
  const auto stillCount = static_cast<std::ptrdiff_t>(found.size());
  moverTree_.overlapSphere(center, radius, mask, ignoreTriggers, found, exact);
  const auto fromMovers = found.begin() + stillCount;
  // A small tree lists its colliders in registration order already: each tree's part is sorted
  // only when it is not, then the two are merged.
  const auto byId = [](const auto& a, const auto& b) { return a.first < b.first; };
  if (!std::is_sorted(found.begin(), fromMovers, byId)) std::sort(found.begin(), fromMovers, byId);
  if (!std::is_sorted(fromMovers, found.end(), byId)) std::sort(fromMovers, found.end(), byId);
  colliders.clear();
  auto still = found.begin();
  auto moving = fromMovers;
  while (still != fromMovers || moving != found.end()) {
    const bool takeStill = moving == found.end() || (still != fromMovers && still->first < moving->first);
    colliders.push_back((takeStill ? still++ : moving++)->second);
  }
}

void BulletPhysics::drawColliders(DebugDraw& draw) {
  for (auto& proxy : colliders_) {
    const Collider& c = *proxy->collider;
    const Color color = c.isTrigger ? debug_colors::lightBlue
                                    : (c.attachedRigidbody() ? debug_colors::orange : debug_colors::green);
    physics_detail::drawOutline(c, color, draw);
  }
}

}  // namespace furtif
