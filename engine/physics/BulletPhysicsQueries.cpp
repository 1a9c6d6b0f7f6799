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
#include "engine/physics/ProxyQueries.h"
#include "platform/DebugDraw.h"
#include "platform/GameObject.h"

namespace furtif {

using physics_detail::ColliderProxy;
using physics_detail::makeHit;
using physics_detail::QueryFilter;
using physics_detail::RayHitInfo;
using physics_detail::toBt;
using physics_detail::toGlm;

namespace {

// Keeps the nearest crossing of a ray with the mesh as a fraction of the segment from start to
// end, with the normal in the mesh's own space. A crossing exactly at the far end (fraction 1)
// does not count.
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
    // Bullet takes the returned value as its new limit, so triangles beyond this hit are dropped
    // before they are reported.
    return hitFraction;
  }
};

// Closest triangle point to a sphere centre, among triangles near it.
struct MeshClosestCallback : btTriangleCallback {
  btVector3 p;
  // Starts at the squared radius and shrinks with each better triangle, so it is both the
  // acceptance limit and the best so far. The `<=` below lets a sphere that just touches a
  // triangle count.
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

// Works in the mesh's space and converts only the answer back. `invXform` inverts with the
// transposed basis, so the pose must be free of scale; the radius then holds unchanged in local
// space. `closest` is written only when the result is true.
bool meshClosestPoint(const ColliderProxy& proxy, Vector3 p, float radius, Vector3& closest) {
  auto* mesh = dynamic_cast<btBvhTriangleMeshShape*>(proxy.shape.get());
  if (!mesh) return false;
  btVector3 local = proxy.pose.invXform(toBt(p));
  btVector3 r(radius, radius, radius);
  MeshClosestCallback cb(local, radius);
  // The box around the sphere only selects candidate triangles. One near a corner of the box can
  // still be out of reach, which the callback's distance test settles.
  mesh->processAllTriangles(&cb, local - r, local + r);
  if (!cb.found) return false;
  closest = toGlm(proxy.pose * cb.best);
  return true;
}

// `closest` may be null when the caller needs only yes or no. When given, it receives the point of
// the collider nearest to `p`, or `p` itself when `p` lies inside a sphere or capsule.
bool overlaps(const ColliderProxy& proxy, Vector3 p, float radius, Vector3* closest) {
  using namespace physics_detail;
  switch (proxy.key.kind) {
    case ColliderShape::Box:
      if (!sphereOverlapsBox(p, radius, proxy.box)) return false;
      if (closest) *closest = closestPointOnBox(p, proxy.box);
      return true;
    case ColliderShape::Sphere: {
      if (!sphereOverlapsSphere(p, radius, proxy.sphereCenter, proxy.sphereRadius)) return false;
      // The division is reached only when the centre is outside, so `len` cannot be zero there.
      // With a collider radius of 2 and `p` 5 away, the offset is scaled by 2/5 and ends on the
      // surface.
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
    // A mesh counts as a surface, not a solid: a sphere deep inside a closed mesh overlaps nothing
    // unless some triangle is within its radius.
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
  // `d` must have unit length and `maxDistance` must be finite: the mesh case builds an end point
  // from them and turns hit fractions back into distances, so a fraction of 0.25 over 8 units
  // gives 2.
  switch (proxy.key.kind) {
    case ColliderShape::Box:
      return sweepBox(o, d, maxDistance, proxy.box, radius, hit);
    case ColliderShape::Sphere:
      // Sweeping a sphere against a sphere equals casting a ray at one with both radii added: 0.25
      // against 0.5 becomes a ray against 0.75.
      return sweepSphere(o, d, maxDistance, proxy.sphereCenter, proxy.sphereRadius + radius, hit);
    case ColliderShape::Capsule:
      return sweepCapsule(o, d, maxDistance, proxy.capsule, radius, hit);
    case ColliderShape::Mesh: {
      auto* mesh = dynamic_cast<btBvhTriangleMeshShape*>(proxy.shape.get());
      if (!mesh) return false;
      btVector3 from = toBt(o);
      btVector3 to = toBt(o + d * maxDistance);
      // A plain ray goes straight to the mesh's triangles in local space, without the convex sweep
      // that a sphere needs.
      if (radius <= 0.0f) {
        btVector3 localFrom = proxy.pose.invXform(from);
        btVector3 localTo = proxy.pose.invXform(to);
        MeshRayCallback cb(localFrom, localTo);
        mesh->performRaycast(&cb, localFrom, localTo);
        if (!cb.hit) return false;
        hit.distance = cb.best * maxDistance;
        // Only the basis is applied, since a normal is a direction and must not pick up the pose's
        // translation.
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
    // No point is known to lie on a mesh's surface, so meshes go to the exact test. False from
    // this function means undecided, not apart.
    case ColliderShape::Mesh: return false;
  }
  // Subtracting in double keeps the offset exact enough far from the world's origin, where float
  // coordinates are coarse.
  const glm::dvec3 offset = glm::dvec3(point) - glm::dvec3(center);
  const glm::dvec3 extreme = glm::max(glm::abs(glm::dvec3(point)), glm::abs(glm::dvec3(center)));
  // The margin grows with the coordinates and the reach. With a largest coordinate of 100 and a
  // reach of 20 it is 0.001 + 0.0012, leaving an inner radius of 19.9978.
  const double inner = reach - (1e-3 + 1e-5 * (std::max({extreme.x, extreme.y, extreme.z}) + reach));
  // The sign check matters because squaring would hide a negative inner radius, and a tiny sphere
  // would then accept colliders it does not touch.
  return inner > 0.0 && glm::dot(offset, offset) < inner * inner;
}

}  // namespace

// ---- Queries -------------------------------------------------------------------------------

// How far a query must look to leave every collider behind: bounds an unlimited query.
float BulletPhysics::reachDistance(Vector3 origin, float radius) const {
  // Takes the joint bounds of both trees, so the trees must be up to date before this is called.
  return physics_detail::reachPast(glm::min(staticTree_.lo(), moverTree_.lo()),
                                   glm::max(staticTree_.hi(), moverTree_.hi()), origin, radius);
}

void BulletPhysics::raycastFan(Vector3 center, std::span<const FanRay> rays, std::span<RaycastHit> hits,
                              LayerMask mask, TriggerQuery triggers) {
  // The sync comes before the trees, an order shared by the four queries here. The other way
  // round, a move picked up by the sync could leave the trees behind.
  ensureSynced();
  ensureTrees();
  const physics_detail::ColliderTree* trees[] = {&staticTree_, &moverTree_};
  fan_.cast(center, rays, hits, trees, QueryFilter{mask, triggers == TriggerQuery::Ignore});
}

RaycastHit BulletPhysics::raycast(Vector3 origin, Vector3 direction, float maxDistance, LayerMask mask,
                                  TriggerQuery triggers) {
  float len = glm::length(direction);
  // Written as negated comparisons so that NaN is turned away along with zero and negative values,
  // before any syncing is paid for.
  if (!(len > 1e-12f) || !(maxDistance > 0.0f)) return {};
  ensureSynced();
  ensureTrees();
  // Normalised so that distances are in world units: a direction of (0, 0, 4) with a maximum of 10
  // still looks 10 units ahead, not 40.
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
    // At equal distance the lower id wins, so a hit at 5 from id 3 replaces one at 5 from id 7.
    // The first test also guards `bestHit`, which means nothing until a proxy is set.
    if (!bestProxy || hit.distance < bestHit.distance ||
        (hit.distance == bestHit.distance && proxy.id < bestProxy->id)) {
      bestProxy = &proxy;
      bestHit = hit;
      // Lowering the limit shortens the sweeps of the colliders visited after this one.
      limit = hit.distance;
    }
  };
  const bool ignoreTriggers = triggers == TriggerQuery::Ignore;
  staticTree_.raycast(origin, d, best, mask.bits, ignoreTriggers, visit);
  moverTree_.raycast(origin, d, best, mask.bits, ignoreTriggers, visit);
  if (!bestProxy) return {};
  return makeHit(*bestProxy, origin + d * bestHit.distance, bestHit.normal, bestHit.distance);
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
    // The sweep expects to start outside the collider, so a starting overlap is settled first. It
    // reports distance 0 and a normal facing back along the cast.
    if (overlaps(proxy, origin, radius, &closest)) {
      found.emplace_back(proxy.id, makeHit(proxy, closest, -d, 0.0f));
      return;
    }
    RayHitInfo hit;
    if (reach > 0.0f && sweep(proxy, origin, d, reach, radius, hit)) {
      Vector3 center = origin + d * hit.distance;
      // Steps from the sphere's centre at contact back to the surface. With radius 0.5 moving
      // along +x at a wall at x = 5, the distance is 4.5, the normal is -x and the point lands at
      // x = 5.
      found.emplace_back(proxy.id, makeHit(proxy, center - hit.normal * radius, hit.normal, hit.distance));
    }
  };
  staticTree_.sweep(origin, d, reach, radius, visit);
  moverTree_.sweep(origin, d, reach, radius, visit);
  // Starting overlaps come first, at distance 0. The id settles ties, so the order does not depend
  // on how the trees were walked.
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
  // Tests geometry only; the mask and trigger choice are left to the trees, which receive them
  // below.
  auto exact = [&](const ColliderProxy& proxy) {
    return surelyOverlaps(proxy, center, radius) || overlaps(proxy, center, radius, nullptr);
  };
  staticTree_.overlapSphere(center, radius, mask, ignoreTriggers, found, exact);
  // Kept as a count, not an iterator, because the second tree's additions may reallocate the list.
  const auto stillCount = static_cast<std::ptrdiff_t>(found.size());
  moverTree_.overlapSphere(center, radius, mask, ignoreTriggers, found, exact);
  const auto fromMovers = found.begin() + stillCount;
  // A small tree lists its colliders in registration order already: each tree's part is sorted
  // only when it is not, then the two are merged.
  const auto byId = [](const auto& a, const auto& b) { return a.first < b.first; };
  if (!std::is_sorted(found.begin(), fromMovers, byId)) std::sort(found.begin(), fromMovers, byId);
  if (!std::is_sorted(fromMovers, found.end(), byId)) std::sort(fromMovers, found.end(), byId);
  colliders.clear();
  // Sized once for every collider there is, a caller's kept list (a sight sensor's) never grows
  // again while the level runs, however crowded its guard's surroundings become.
  const std::size_t most = staticTree_.size() + moverTree_.size();
  colliders.reserve(most);
  auto still = found.begin();
  auto moving = fromMovers;
  while (still != fromMovers || moving != found.end()) {
    // The end checks come before the ids are read, so neither iterator is dereferenced past its
    // part. Still ids 2, 5, 9 and moving ids 3, 4 come out as 2, 3, 4, 5, 9.
    const bool takeStill = moving == found.end() || (still != fromMovers && still->first < moving->first);
    colliders.push_back((takeStill ? still++ : moving++)->second);
  }
}

// Walks the registered colliders and reads the live components without syncing first. A trigger
// keeps the trigger colour even when it has a body.
void BulletPhysics::drawColliders(DebugDraw& draw) {
  for (auto& proxy : colliders_) {
    const Collider& c = *proxy->collider;
    const Color color = c.isTrigger ? debug_colors::lightBlue
                                    : (c.attachedRigidbody() ? debug_colors::orange : debug_colors::green);
    physics_detail::drawOutline(c, color, draw);
  }
}

bool physics_detail::sweepProxy(const ColliderProxy& proxy, Vector3 o, Vector3 d, float maxDistance, float radius,
                                RayHitInfo& hit) {
  // Gives code outside this file the same exact test the casts use, under the same conditions: a
  // unit direction and a finite distance.
  return sweep(proxy, o, d, maxDistance, radius, hit);
}

}  // namespace furtif
