// Ray casts, sphere casts and sphere overlaps: candidates from our trees, exact tests per shape.
#include <BulletCollision/CollisionShapes/btTriangleCallback.h>
#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>

#include <algorithm>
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
// No trigonometry, and opposite directions differ by exactly 2.
float pseudoAngle(float x, float z) {
  if (z >= 0.0f) return x >= 0.0f ? z / (x + z) : 1.0f - x / (-x + z);
  return x < 0.0f ? 2.0f - z / (-x - z) : 3.0f + x / (x - z);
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
  for (auto [x, z] : {std::pair{x1, z0}, std::pair{x0, z1}, std::pair{x1, z1}}) {
    float relative = pseudoAngle(x, z) - reference;
    if (relative > 2.0f) relative -= kWholeTurn;
    if (relative <= -2.0f) relative += kWholeTurn;
    low = std::min(low, relative);
    high = std::max(high, relative);
  }
  return {reference + low - kAngleSlack, high - low + 2.0f * kAngleSlack};
}

// Rays look up their candidates by sector of directions: a few candidates each.
constexpr int kFanSectors = 32;

int sectorOf(float angle) {
  return std::clamp(static_cast<int>(angle * (kFanSectors / kWholeTurn)), 0, kFanSectors - 1);
}

// The first sector and the number of sectors that the directions touch.
std::pair<int, int> sectorsOf(std::pair<float, float> directions) {
  if (directions.second >= kWholeTurn) return {0, kFanSectors};
  float first = directions.first;
  while (first < 0.0f) first += kWholeTurn;
  while (first >= kWholeTurn) first -= kWholeTurn;
  const int start = sectorOf(first);
  const int end = static_cast<int>((first + directions.second) * (kFanSectors / kWholeTurn));
  return {start, std::min(end - start + 1, kFanSectors)};
}

bool withinDirections(float angle, std::pair<float, float> directions) {
  float relative = angle - directions.first;
  while (relative < 0.0f) relative += kWholeTurn;
  while (relative >= kWholeTurn) relative -= kWholeTurn;
  return relative <= directions.second;
}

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

void BulletPhysics::raycastFan(Vector3 center, std::span<const FanRay> rays, std::span<RaycastHit> hits,
                              LayerMask mask, TriggerQuery triggers) {
  ensureSynced();
  ensureTrees();
  const std::size_t count = std::min(rays.size(), hits.size());
  // The box around every ray, with each ray's length as raycast would take it.
  Vector3 lo{std::numeric_limits<float>::max()};
  Vector3 hi{std::numeric_limits<float>::lowest()};
  for (std::size_t i = 0; i < count; ++i) {
    const FanRay& ray = rays[i];
    hits[i] = {};
    const float len = glm::length(ray.direction);
    if (!(len > 1e-12f) || !(ray.maxDistance > 0.0f)) continue;
    const float reach = std::isfinite(ray.maxDistance) ? ray.maxDistance : reachDistance(ray.origin, 0.0f);
    const Vector3 end = ray.origin + ray.direction / len * reach;
    lo = glm::min(lo, glm::min(ray.origin, end));
    hi = glm::max(hi, glm::max(ray.origin, end));
  }
  if (lo.x > hi.x) return;

  QueryFilter filter{mask, triggers == TriggerQuery::Ignore};
  fanCandidates_.clear();
  auto collect = [&](const ColliderProxy& proxy) {
    if (filter.accepts(proxy)) fanCandidates_.push_back(&proxy);
  };
  staticTree_.overlap(lo - Vector3(kFanSlack), hi + Vector3(kFanSlack), collect);
  moverTree_.overlap(lo - Vector3(kFanSlack), hi + Vector3(kFanSlack), collect);
  // Nearest first, so a ray can stop at the first candidate beyond its best hit.
  fanOrder_.clear();
  for (const ColliderProxy* proxy : fanCandidates_) {
    fanOrder_.push_back({proxy, flatDistance(center, proxy->aabbLo, proxy->aabbHi) - kFanSlack,
                         directionsInto(proxy->aabbLo, proxy->aabbHi, center)});
  }
  std::sort(fanOrder_.begin(), fanOrder_.end(), [](const FanCandidate& a, const FanCandidate& b) {
    return a.distance < b.distance || (a.distance == b.distance && a.proxy->id < b.proxy->id);
  });
  // Each sector lists the candidates whose directions touch it, still nearest first.
  fanSectorStart_.assign(kFanSectors + 1, 0);
  for (const FanCandidate& candidate : fanOrder_) {
    const auto [first, span] = sectorsOf(candidate.directions);
    for (int k = 0; k < span; ++k) ++fanSectorStart_[static_cast<std::size_t>((first + k) % kFanSectors) + 1];
  }
  for (std::size_t k = 0; k < kFanSectors; ++k) fanSectorStart_[k + 1] += fanSectorStart_[k];
  fanSectorItems_.resize(static_cast<std::size_t>(fanSectorStart_[kFanSectors]));
  fanSectorFill_.assign(fanSectorStart_.begin(), fanSectorStart_.end() - 1);
  for (std::size_t c = 0; c < fanOrder_.size(); ++c) {
    const auto [first, span] = sectorsOf(fanOrder_[c].directions);
    for (int k = 0; k < span; ++k) {
      fanSectorItems_[static_cast<std::size_t>(fanSectorFill_[static_cast<std::size_t>((first + k) % kFanSectors)]++)] =
          static_cast<int>(c);
    }
  }

  for (std::size_t i = 0; i < count; ++i) {
    const FanRay& ray = rays[i];
    const float len = glm::length(ray.direction);
    if (!(len > 1e-12f) || !(ray.maxDistance > 0.0f)) continue;
    const Vector3 d = ray.direction / len;
    const Vector3 inverse = inverseDirection(d);
    float best = std::isfinite(ray.maxDistance) ? ray.maxDistance : reachDistance(ray.origin, 0.0f);
    const ColliderProxy* bestProxy = nullptr;
    RayHitInfo bestHit;
    auto test = [&](const ColliderProxy& proxy) {
      if (!rayMeetsBox(ray.origin, inverse, proxy.aabbLo, proxy.aabbHi, best)) return;
      RayHitInfo hit;
      if (!sweep(proxy, ray.origin, d, best, 0.0f, hit)) return;
      if (!bestProxy || hit.distance < bestHit.distance ||
          (hit.distance == bestHit.distance && proxy.id < bestProxy->id)) {
        bestProxy = &proxy;
        bestHit = hit;
        best = hit.distance;
      }
    };
    // A ray on its half-line from the centre meets only boxes that lie in its direction.
    const Vector2 fromCenter{ray.origin.x - center.x, ray.origin.z - center.z};
    const Vector2 along{d.x, d.z};
    const float flat = glm::length(along);
    const bool onHalfLine = flat > 1e-6f && std::fabs(fromCenter.x * along.y - fromCenter.y * along.x) <= kFanOnLine * flat &&
                            glm::dot(fromCenter, along) >= -kFanOnLine;
    if (onHalfLine) {
      // Along the ray, a candidate lies no nearer than its distance from the centre less the
      // origin's; the ray's horizontal share of its length only makes that later.
      const float originOffset = glm::length(fromCenter);
      const float angle = pseudoAngle(along.x, along.y);
      const auto sector = static_cast<std::size_t>(sectorOf(angle));
      for (int k = fanSectorStart_[sector]; k < fanSectorStart_[sector + 1]; ++k) {
        const FanCandidate& candidate = fanOrder_[static_cast<std::size_t>(fanSectorItems_[static_cast<std::size_t>(k)])];
        if (candidate.distance - originOffset > best + kFanSlack) break;
        if (withinDirections(angle, candidate.directions)) test(*candidate.proxy);
      }
    } else {
      for (const FanCandidate& candidate : fanOrder_) test(*candidate.proxy);
    }
    if (bestProxy) hits[i] = makeHit(*bestProxy, ray.origin + d * bestHit.distance, bestHit.normal, bestHit.distance);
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
  QueryFilter filter{mask, triggers == TriggerQuery::Ignore};
  std::vector<const ColliderProxy*>& found = overlapFound_;
  found.clear();
  auto visit = [&](const ColliderProxy& proxy) {
    if (filter.accepts(proxy) && overlaps(proxy, center, radius, nullptr)) found.push_back(&proxy);
  };
  staticTree_.overlap(center - Vector3(radius), center + Vector3(radius), visit);
  moverTree_.overlap(center - Vector3(radius), center + Vector3(radius), visit);
  std::sort(found.begin(), found.end(), [](auto* a, auto* b) { return a->id < b->id; });
  colliders.clear();
  for (const auto* p : found) colliders.push_back(p->collider);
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
