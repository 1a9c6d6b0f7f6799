// Ray casts, sphere casts and sphere overlaps: candidates from our trees, exact tests per shape.
#include <BulletCollision/CollisionShapes/btTriangleCallback.h>
#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>

#include <algorithm>
#include <cmath>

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
