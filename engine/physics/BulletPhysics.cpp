#include "engine/physics/BulletPhysics.h"

#include <BulletCollision/CollisionShapes/btTriangleCallback.h>
#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>

#include <algorithm>
#include <cmath>

#include "engine/physics/ColliderGeometry.h"
#include "platform/BoxCollider.h"
#include "platform/CapsuleCollider.h"
#include "platform/DebugDraw.h"
#include "platform/GameObject.h"
#include "platform/MeshCollider.h"
#include "platform/SphereCollider.h"
#include "platform/World.h"

namespace furtif {

FURTIF_SERVICE(BulletPhysics, Physics, 200)

using physics_detail::BodyProxy;
using physics_detail::ColliderProxy;
using physics_detail::RayHitInfo;
using physics_detail::ShapeKey;
using physics_detail::WorldShape;

namespace {

// A new contact needs the shapes within this distance; a known one lasts while Bullet still
// reports it (its breaking threshold), so resting contacts do not flicker.
constexpr float kEnterDistance = 0.005f;
// A mover that jumps further than this in one step was teleported: it is not swept.
constexpr float kTeleportDistance = 20.0f;

btVector3 toBt(Vector3 v) { return {v.x, v.y, v.z}; }
Vector3 toGlm(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
btQuaternion toBt(Quaternion q) { return {q.x, q.y, q.z, q.w}; }
Quaternion toGlm(const btQuaternion& q) { return Quaternion(q.w(), q.x(), q.y(), q.z()); }

ShapeKey keyOf(const Collider& collider, Vector3 scale) {
  ShapeKey key;
  key.kind = collider.shape();
  key.center = collider.center;
  key.scale = scale;
  switch (key.kind) {
    case ColliderShape::Box:
      key.size = static_cast<const BoxCollider&>(collider).size;
      break;
    case ColliderShape::Sphere:
      key.radius = static_cast<const SphereCollider&>(collider).radius;
      break;
    case ColliderShape::Capsule: {
      const auto& c = static_cast<const CapsuleCollider&>(collider);
      key.radius = c.radius;
      key.height = c.height;
      key.direction = c.direction;
      break;
    }
    case ColliderShape::Mesh: {
      // Meshes are small and static: a content hash notices edits at run time.
      const auto& m = static_cast<const MeshCollider&>(collider);
      std::uint64_t hash = 1469598103934665603ull;
      auto mix = [&hash](const void* bytes, std::size_t size) {
        const auto* p = static_cast<const unsigned char*>(bytes);
        for (std::size_t i = 0; i < size; ++i) hash = (hash ^ p[i]) * 1099511628211ull;
      };
      mix(m.vertices.data(), m.vertices.size() * sizeof(Vector3));
      mix(m.triangles.data(), m.triangles.size() * sizeof(int));
      key.meshHash = hash ^ m.vertices.size();
      break;
    }
  }
  return key;
}

Rigidbody* registeredBodyOf(const Collider& collider) {
  Rigidbody* body = collider.attachedRigidbody();
  return body && body->isActiveAndEnabled() ? body : nullptr;
}

// Nearest hit of a segment on a triangle mesh, in the mesh's local space.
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
struct AllSweepHits : btCollisionWorld::ConvexResultCallback {
  const btCollisionObject* self;
  struct Hit {
    const btCollisionObject* object;
    btVector3 point;
    btVector3 normal;
  };
  std::vector<Hit> hits;
  explicit AllSweepHits(const btCollisionObject* s) : self(s) {}
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    return static_cast<btCollisionObject*>(proxy->m_clientObject) != self;
  }
  btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorldSpace) override {
    btVector3 n = normalInWorldSpace ? r.m_hitNormalLocal
                                     : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
    hits.push_back({r.m_hitCollisionObject, r.m_hitPointLocal, n});
    return m_closestHitFraction;
  }
};

// The nearest contact of one collider with each object it touches.
struct TouchCollector : btCollisionWorld::ContactResultCallback {
  const btCollisionObject* self;
  struct Contact {
    float distance;
    btVector3 point;
    btVector3 normalTowardSelf;
  };
  std::map<const btCollisionObject*, Contact> nearest;
  explicit TouchCollector(const btCollisionObject* s) : self(s) {}
  btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int,
                           const btCollisionObjectWrapper* w1, int, int) override {
    bool selfIsA = w0->getCollisionObject() == self;
    const btCollisionObject* other = selfIsA ? w1->getCollisionObject() : w0->getCollisionObject();
    // Bullet's normal points from B towards A.
    btVector3 n = selfIsA ? cp.m_normalWorldOnB : -cp.m_normalWorldOnB;
    btVector3 point = selfIsA ? cp.getPositionWorldOnB() : cp.getPositionWorldOnA();
    float distance = cp.getDistance();
    auto it = nearest.find(other);
    if (it == nearest.end() || distance < it->second.distance) nearest[other] = {distance, point, n};
    return 0.0f;
  }
};

GameObject& eventTarget(Collider& collider) {
  Rigidbody* body = collider.attachedRigidbody();
  return body ? body->gameObject() : collider.gameObject();
}

}  // namespace

// ---- Life ----------------------------------------------------------------------------------

BulletPhysics::BulletPhysics(World& world) : Physics(world) {
  config_ = std::make_unique<btDefaultCollisionConfiguration>();
  queryDispatcher_ = std::make_unique<btCollisionDispatcher>(config_.get());
  queryPairs_ = std::make_unique<btNullPairCache>();
  queryBroadphase_ = std::make_unique<btDbvtBroadphase>(queryPairs_.get());
  queryWorld_ = std::make_unique<btCollisionWorld>(queryDispatcher_.get(), queryBroadphase_.get(), config_.get());

  simDispatcher_ = std::make_unique<btCollisionDispatcher>(config_.get());
  simBroadphase_ = std::make_unique<btDbvtBroadphase>();
  solver_ = std::make_unique<btSequentialImpulseConstraintSolver>();
  simWorld_ = std::make_unique<btDiscreteDynamicsWorld>(simDispatcher_.get(), simBroadphase_.get(), solver_.get(),
                                                        config_.get());
  simWorld_->setGravity(toBt(gravity_));
}

BulletPhysics::~BulletPhysics() {
  for (auto& body : bodies_) {
    if (body->body) simWorld_->removeRigidBody(body->body.get());
    body->rigidbody->proxy_ = nullptr;
  }
  for (auto& proxy : colliders_) {
    removeSimObject(*proxy);
    queryWorld_->removeCollisionObject(proxy->queryObject.get());
    proxy->collider->proxy_ = nullptr;
  }
}

void BulletPhysics::setGravity(Vector3 gravity) {
  gravity_ = gravity;
  simWorld_->setGravity(toBt(gravity));
  for (auto& body : bodies_) {
    if (body->body && body->rigidbody->useGravity) body->body->setGravity(toBt(gravity));
  }
}

// ---- Registration --------------------------------------------------------------------------

void BulletPhysics::addCollider(Collider& collider) {
  if (collider.proxy_ || collider.gameObject().isTemplate()) return;
  auto proxy = std::make_unique<ColliderProxy>();
  proxy->collider = &collider;
  const auto& components = collider.gameObject().components();
  std::uint64_t index = 0;
  while (index < components.size() && components[index].get() != &collider) ++index;
  proxy->id = (collider.gameObject().serial() << 8) | std::min<std::uint64_t>(index, 255);
  proxy->layer = collider.gameObject().layer();
  proxy->trigger = collider.isTrigger;
  proxy->queryObject = std::make_unique<btCollisionObject>();
  proxy->queryObject->setUserPointer(proxy.get());
  rebuildShape(*proxy, keyOf(collider, glm::abs(collider.transform().lossyScale())));
  updateWorldGeometry(*proxy);
  proxy->syncedVersion = collider.transform().version();
  queryWorld_->addCollisionObject(proxy->queryObject.get(), btBroadphaseProxy::DefaultFilter,
                                  btBroadphaseProxy::AllFilter);
  collider.proxy_ = proxy.get();
  colliders_.push_back(std::move(proxy));
  membershipDirty_ = true;
  staticTreeDirty_ = moverTreeDirty_ = true;
}

void BulletPhysics::removeCollider(Collider& collider) {
  ColliderProxy* proxy = collider.proxy_;
  if (!proxy) return;
  if (BodyProxy* body = proxy->body) {
    // The body's compound refers to this shape: rebuild it without the shape before it goes.
    proxy->body = nullptr;
    auto& members = body->members;
    members.erase(std::remove(members.begin(), members.end(), proxy), members.end());
    body->memberRevisions.clear();
    for (auto* m : members) body->memberRevisions.push_back(m->shapeRevision);
    rebuildBody(*body);
  }
  removeSimObject(*proxy);
  queryWorld_->removeCollisionObject(proxy->queryObject.get());
  forgetPairs(proxy->id);
  collider.proxy_ = nullptr;
  auto it = std::find_if(colliders_.begin(), colliders_.end(), [&](const auto& p) { return p.get() == proxy; });
  std::swap(*it, colliders_.back());
  colliders_.pop_back();
  membershipDirty_ = true;
  staticTreeDirty_ = moverTreeDirty_ = true;
}

void BulletPhysics::addBody(Rigidbody& body) {
  if (body.proxy_ || body.gameObject().isTemplate()) return;
  auto proxy = std::make_unique<BodyProxy>();
  proxy->rigidbody = &body;
  body.proxy_ = proxy.get();
  bodies_.push_back(std::move(proxy));
  membershipDirty_ = true;
}

void BulletPhysics::removeBody(Rigidbody& body) {
  BodyProxy* proxy = body.proxy_;
  if (!proxy) return;
  if (proxy->body) simWorld_->removeRigidBody(proxy->body.get());
  for (auto& c : colliders_) {
    if (c->body == proxy) c->body = nullptr;
    if (c->rigidbody == &body) c->rigidbody = nullptr;
  }
  body.proxy_ = nullptr;
  auto it = std::find_if(bodies_.begin(), bodies_.end(), [&](const auto& p) { return p.get() == proxy; });
  bodies_.erase(it);
  membershipDirty_ = true;
  updateMembership();
}

BodyProxy* BulletPhysics::findBody(const Rigidbody* body) const { return body ? body->proxy_ : nullptr; }

ColliderProxy* BulletPhysics::proxyById(std::uint64_t id) const {
  for (const auto& p : colliders_) {
    if (p->id == id) return p.get();
  }
  return nullptr;
}

// ---- Shapes and poses ----------------------------------------------------------------------

void BulletPhysics::rebuildShape(ColliderProxy& proxy, const ShapeKey& key) {
  bool inQueryWorld = proxy.queryObject->getBroadphaseHandle() != nullptr;
  if (inQueryWorld) queryWorld_->removeCollisionObject(proxy.queryObject.get());
  bool hadSim = proxy.simObject != nullptr;
  removeSimObject(proxy);

  proxy.key = key;
  WorldShape world = physics_detail::worldShapeOf(*proxy.collider);
  switch (key.kind) {
    case ColliderShape::Box:
      proxy.shape = std::make_unique<btBoxShape>(toBt(world.box.halfExtents));
      break;
    case ColliderShape::Sphere:
      proxy.shape = std::make_unique<btSphereShape>(world.sphereRadius);
      break;
    case ColliderShape::Capsule: {
      float r = world.capsule.radius;
      float cylinder = 2.0f * (world.capsuleHalfHeight - r);
      if (world.capsuleAxis == 0) proxy.shape = std::make_unique<btCapsuleShapeX>(r, cylinder);
      else if (world.capsuleAxis == 2) proxy.shape = std::make_unique<btCapsuleShapeZ>(r, cylinder);
      else proxy.shape = std::make_unique<btCapsuleShape>(r, cylinder);
      break;
    }
    case ColliderShape::Mesh: {
      std::vector<Vector3> local;
      std::vector<int> tris;
      std::string fault;
      if (!static_cast<const MeshCollider&>(*proxy.collider).localTriangles(local, tris, &fault)) {
        WorldService::world().log().error(fault);
      }
      proxy.shape.reset();
      proxy.meshArrays.reset();
      proxy.meshVertices.clear();
      for (Vector3 v : local) proxy.meshVertices.push_back(toBt(v * world.scale));
      proxy.meshIndices = tris;
      if (tris.empty()) {
        proxy.shape = std::make_unique<btEmptyShape>();
        break;
      }
      btIndexedMesh part;
      part.m_numTriangles = static_cast<int>(tris.size() / 3);
      part.m_triangleIndexBase = reinterpret_cast<const unsigned char*>(proxy.meshIndices.data());
      part.m_triangleIndexStride = 3 * sizeof(int);
      part.m_numVertices = static_cast<int>(proxy.meshVertices.size());
      part.m_vertexBase = reinterpret_cast<const unsigned char*>(proxy.meshVertices.data());
      part.m_vertexStride = sizeof(btVector3);
      part.m_indexType = PHY_INTEGER;
      part.m_vertexType = PHY_FLOAT;
      proxy.meshArrays = std::make_unique<btTriangleIndexVertexArray>();
      proxy.meshArrays->addIndexedMesh(part, PHY_INTEGER);
      proxy.shape = std::make_unique<btBvhTriangleMeshShape>(proxy.meshArrays.get(), true);
      break;
    }
  }
  proxy.shapeRevision = nextRevision_++;
  proxy.queryObject->setCollisionShape(proxy.shape.get());
  if (inQueryWorld) {
    queryWorld_->addCollisionObject(proxy.queryObject.get(), btBroadphaseProxy::DefaultFilter,
                                    btBroadphaseProxy::AllFilter);
  }
  if (hadSim) placeSimObject(proxy);
  membershipDirty_ = true;
  if (BodyProxy* body = proxy.body) {
    // Its compound still points at the old shape.
    body->memberRevisions.clear();
    for (auto* m : body->members) body->memberRevisions.push_back(m->shapeRevision);
    rebuildBody(*body);
  }
}

void BulletPhysics::updateWorldGeometry(ColliderProxy& proxy) {
  WorldShape world = physics_detail::worldShapeOf(*proxy.collider);
  proxy.rotation = glm::mat3_cast(world.rotation);
  proxy.pose = btTransform(toBt(world.rotation), toBt(world.position));
  proxy.box = world.box;
  proxy.sphereCenter = world.sphereCenter;
  proxy.sphereRadius = world.sphereRadius;
  proxy.capsule = world.capsule;
  btVector3 lo, hi;
  proxy.shape->getAabb(proxy.pose, lo, hi);
  proxy.aabbLo = toGlm(lo);
  proxy.aabbHi = toGlm(hi);
  proxy.queryObject->setWorldTransform(proxy.pose);
  if (proxy.queryObject->getBroadphaseHandle()) queryWorld_->updateSingleAabb(proxy.queryObject.get());
  if (proxy.simObject) {
    proxy.simObject->setWorldTransform(proxy.pose);
    simWorld_->updateSingleAabb(proxy.simObject.get());
  }
}

bool BulletPhysics::syncCollider(ColliderProxy& proxy) {
  Collider& collider = *proxy.collider;
  const Transform& transform = collider.transform();
  std::uint64_t version = transform.version();
  bool moved = version != proxy.syncedVersion;
  Vector3 scale = moved ? glm::abs(transform.lossyScale()) : proxy.key.scale;
  ShapeKey key = keyOf(collider, scale);
  bool reshaped = !(key == proxy.key);
  if (reshaped) rebuildShape(proxy, key);
  if (collider.isTrigger != proxy.trigger) {
    proxy.trigger = collider.isTrigger;
    membershipDirty_ = true;
  }
  proxy.layer = collider.gameObject().layer();
  if (!moved && !reshaped) return false;
  if (moved) {
    proxy.movedSinceAdded = true;
    if (proxy.inStaticTree) staticTreeDirty_ = true;
  }
  moverTreeDirty_ = true;
  if (reshaped) staticTreeDirty_ = true;
  // A move may also be a new parent, and so a different body.
  if (registeredBodyOf(collider) != proxy.rigidbody) membershipDirty_ = true;
  updateWorldGeometry(proxy);
  proxy.syncedVersion = version;
  return true;
}

void BulletPhysics::syncAll() {
  for (auto& proxy : colliders_) syncCollider(*proxy);
  updateMembership();
  syncedFrame_ = world().time().frameCount();
  syncPending_ = false;
}

void BulletPhysics::ensureSynced() {
  if (syncPending_ || syncedFrame_ != world().time().frameCount()) syncAll();
}

void BulletPhysics::syncTransforms() { syncAll(); }

void BulletPhysics::ensureTrees() {
  if (!staticTreeDirty_ && !moverTreeDirty_) return;
  std::vector<physics_detail::ColliderTree::Item> still, moving;
  for (auto& proxy : colliders_) {
    bool isStatic = !proxy->rigidbody && !proxy->movedSinceAdded;
    proxy->inStaticTree = isStatic;
    (isStatic ? still : moving).push_back({proxy.get(), proxy->aabbLo, proxy->aabbHi});
  }
  if (staticTreeDirty_) staticTree_.build(std::move(still));
  moverTree_.build(std::move(moving));
  staticTreeDirty_ = moverTreeDirty_ = false;
}

// ---- Simulation world membership -----------------------------------------------------------

void BulletPhysics::placeSimObject(ColliderProxy& proxy) {
  bool kinematic = proxy.rigidbody != nullptr;
  if (proxy.simObject && proxy.simKinematic == kinematic) return;
  removeSimObject(proxy);
  proxy.simObject = std::make_unique<btCollisionObject>();
  proxy.simObject->setCollisionShape(proxy.shape.get());
  proxy.simObject->setWorldTransform(proxy.pose);
  proxy.simObject->setFriction(0.0f);
  proxy.simObject->setRestitution(0.0f);
  proxy.simObject->setUserPointer(&proxy);
  proxy.simKinematic = kinematic;
  int group = kinematic ? btBroadphaseProxy::KinematicFilter : btBroadphaseProxy::StaticFilter;
  proxy.simObject->setCollisionFlags(kinematic ? btCollisionObject::CF_KINEMATIC_OBJECT
                                               : btCollisionObject::CF_STATIC_OBJECT);
  if (kinematic) proxy.simObject->setActivationState(DISABLE_DEACTIVATION);
  // Only dynamic bodies need to meet the stand-ins.
  simWorld_->addCollisionObject(proxy.simObject.get(), group, btBroadphaseProxy::DefaultFilter);
}

void BulletPhysics::removeSimObject(ColliderProxy& proxy) {
  if (!proxy.simObject) return;
  simWorld_->removeCollisionObject(proxy.simObject.get());
  proxy.simObject.reset();
}

void BulletPhysics::updateMembership() {
  if (!membershipDirty_) return;
  membershipDirty_ = false;
  staticTreeDirty_ = moverTreeDirty_ = true;
  for (auto& proxy : colliders_) {
    Rigidbody* body = registeredBodyOf(*proxy->collider);
    proxy->rigidbody = body;
    BodyProxy* dynamic = nullptr;
    if (body && !body->isKinematic && !proxy->trigger && proxy->key.kind != ColliderShape::Mesh) {
      dynamic = findBody(body);
    }
    proxy->body = dynamic;
    if (!proxy->trigger && !dynamic) placeSimObject(*proxy);
    else removeSimObject(*proxy);
  }
  for (auto& body : bodies_) {
    std::vector<ColliderProxy*> members;
    for (auto& proxy : colliders_) {
      if (proxy->body == body.get()) members.push_back(proxy.get());
    }
    std::sort(members.begin(), members.end(), [](auto* a, auto* b) { return a->id < b->id; });
    std::vector<std::uint64_t> revisions;
    for (auto* m : members) revisions.push_back(m->shapeRevision);
    bool wantsBody = !body->rigidbody->isKinematic;
    if (members != body->members || revisions != body->memberRevisions || wantsBody != (body->body != nullptr)) {
      body->members = std::move(members);
      body->memberRevisions = std::move(revisions);
      rebuildBody(*body);
    }
  }
}

void BulletPhysics::rebuildBody(BodyProxy& body) {
  if (body.body) simWorld_->removeRigidBody(body.body.get());
  Rigidbody& rb = *body.rigidbody;
  if (rb.isKinematic) {
    body.body.reset();
    body.compound.reset();
    return;
  }
  const Transform& t = rb.transform();
  btTransform bodyPose(toBt(t.rotation()), toBt(t.position()));
  btTransform inverse = bodyPose.inverse();
  auto compound = std::make_unique<btCompoundShape>();
  for (ColliderProxy* m : body.members) compound->addChildShape(inverse * m->pose, m->shape.get());
  float mass = std::max(rb.mass, 1e-3f);
  btVector3 inertia(1, 1, 1);
  if (compound->getNumChildShapes() > 0) compound->calculateLocalInertia(mass, inertia);
  if (!body.body) {
    btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, compound.get(), inertia);
    info.m_friction = 0.0f;
    info.m_restitution = 0.0f;
    body.body = std::make_unique<btRigidBody>(info);
    body.body->setUserPointer(nullptr);
  } else {
    body.body->setCollisionShape(compound.get());
    body.body->setMassProps(mass, inertia);
    body.body->updateInertiaTensor();
  }
  body.compound = std::move(compound);
  body.body->setWorldTransform(bodyPose);
  body.body->setInterpolationWorldTransform(bodyPose);
  body.body->setActivationState(DISABLE_DEACTIVATION);
  body.body->setAngularFactor(rb.freezeRotation ? 0.0f : 1.0f);
  body.body->setLinearVelocity(toBt(rb.velocity_));
  float smallest = 1e9f;
  for (ColliderProxy* m : body.members) {
    smallest = std::min(smallest, physics_detail::minimumHalfExtent(physics_detail::worldShapeOf(*m->collider)));
  }
  if (smallest < 1e9f && smallest > 0.0f) {
    body.body->setCcdMotionThreshold(smallest * 0.5f);
    body.body->setCcdSweptSphereRadius(smallest * 0.8f);
  }
  simWorld_->addRigidBody(body.body.get(), btBroadphaseProxy::DefaultFilter, btBroadphaseProxy::AllFilter);
  body.appliedMass = rb.mass;
  body.appliedFreeze = rb.freezeRotation;
  body.writtenVersion = t.version();
}

void BulletPhysics::prepareBodies() {
  for (auto& body : bodies_) {
    body->movedByGame = false;
    if (!body->body) continue;
    Rigidbody& rb = *body->rigidbody;
    const Transform& t = rb.transform();
    btRigidBody& b = *body->body;
    if (t.version() != body->writtenVersion) {
      btTransform pose(toBt(t.rotation()), toBt(t.position()));
      b.setWorldTransform(pose);
      b.setInterpolationWorldTransform(pose);
      body->movedByGame = true;
    }
    if (rb.mass != body->appliedMass || rb.freezeRotation != body->appliedFreeze) {
      float mass = std::max(rb.mass, 1e-3f);
      btVector3 inertia(1, 1, 1);
      if (body->compound->getNumChildShapes() > 0) body->compound->calculateLocalInertia(mass, inertia);
      b.setMassProps(mass, inertia);
      b.updateInertiaTensor();
      b.setAngularFactor(rb.freezeRotation ? 0.0f : 1.0f);
      if (rb.freezeRotation) b.setAngularVelocity(btVector3(0, 0, 0));
      body->appliedMass = rb.mass;
      body->appliedFreeze = rb.freezeRotation;
    }
    b.setGravity(rb.useGravity ? toBt(gravity_) : btVector3(0, 0, 0));
    b.setDamping(std::max(rb.drag, 0.0f), 0.05f);
    b.setLinearVelocity(toBt(rb.velocity_));
  }
}

void BulletPhysics::writeBackBodies() {
  for (auto& body : bodies_) {
    if (!body->body) continue;
    Rigidbody& rb = *body->rigidbody;
    Transform& t = rb.transform();
    const btTransform& pose = body->body->getWorldTransform();
    t.setPosition(toGlm(pose.getOrigin()));
    if (!rb.freezeRotation) t.setRotation(toGlm(pose.getRotation()));
    rb.velocity_ = toGlm(body->body->getLinearVelocity());
    body->writtenVersion = t.version();
  }
}

// ---- The step ------------------------------------------------------------------------------

void BulletPhysics::physicsStep(float fixedDelta) {
  syncAll();
  for (auto& body : bodies_) {
    if ((body->body != nullptr) == body->rigidbody->isKinematic) membershipDirty_ = true;
  }
  updateMembership();
  prepareBodies();
  simWorld_->stepSimulation(fixedDelta, 0);
  writeBackBodies();
  syncAll();
  queryBroadphase_->calculateOverlappingPairs(queryDispatcher_.get());
  detectContacts(fixedDelta);
}

void BulletPhysics::collectContacts(ColliderProxy& proxy, std::map<PairKey, Touch>& touching) {
  TouchCollector collector(proxy.queryObject.get());
  queryWorld_->contactTest(proxy.queryObject.get(), collector);
  for (const auto& [object, contact] : collector.nearest) {
    auto* other = static_cast<ColliderProxy*>(object->getUserPointer());
    if (!other || other == &proxy) continue;
    if (proxy.rigidbody && other->rigidbody == proxy.rigidbody) continue;
    PairKey key = std::minmax(proxy.id, other->id);
    if (contact.distance > kEnterDistance && !touching_.contains(key)) continue;
    Touch touch;
    touch.trigger = proxy.trigger || other->trigger;
    touch.point = toGlm(contact.point);
    Vector3 towardSelf = toGlm(contact.normalTowardSelf);
    touch.normalTowardFirst = key.first == proxy.id ? towardSelf : -towardSelf;
    touching.emplace(key, touch);
  }
}

void BulletPhysics::collectSweep(ColliderProxy& proxy, std::map<PairKey, Touch>& touching) {
  auto* convex = dynamic_cast<btConvexShape*>(proxy.shape.get());
  if (!convex || !proxy.hasStepPose) return;
  Vector3 now = toGlm(proxy.pose.getOrigin());
  float moved = glm::length(now - proxy.stepPosition);
  WorldShape shape = physics_detail::worldShapeOf(*proxy.collider);
  if (moved <= physics_detail::minimumHalfExtent(shape) || moved > kTeleportDistance) return;
  btTransform from(proxy.pose.getBasis(), toBt(proxy.stepPosition));
  AllSweepHits hits(proxy.queryObject.get());
  queryWorld_->convexSweepTest(convex, from, proxy.pose, hits, 0.0f);
  for (const auto& hit : hits.hits) {
    auto* other = static_cast<ColliderProxy*>(hit.object->getUserPointer());
    if (!other || other == &proxy) continue;
    if (proxy.rigidbody && other->rigidbody == proxy.rigidbody) continue;
    PairKey key = std::minmax(proxy.id, other->id);
    if (touching.contains(key)) continue;
    Touch touch;
    touch.trigger = proxy.trigger || other->trigger;
    touch.point = toGlm(hit.point);
    Vector3 towardSelf = toGlm(hit.normal);
    touch.normalTowardFirst = key.first == proxy.id ? towardSelf : -towardSelf;
    touching.emplace(key, touch);
  }
}

void BulletPhysics::detectContacts(float) {
  std::map<PairKey, Touch> touching;
  for (auto& proxy : colliders_) {
    if (!proxy->rigidbody) continue;
    collectContacts(*proxy, touching);
    BodyProxy* body = findBody(proxy->rigidbody);
    bool sweeps = proxy->rigidbody->isKinematic || (body && body->movedByGame);
    if (sweeps) collectSweep(*proxy, touching);
  }
  for (auto& proxy : colliders_) {
    proxy->stepPosition = toGlm(proxy->pose.getOrigin());
    proxy->hasStepPose = true;
  }
  std::vector<PairKey> entered;
  std::map<PairKey, bool> next;
  for (const auto& [key, touch] : touching) {
    if (!touching_.contains(key)) entered.push_back(key);
    next.emplace(key, touch.trigger);
  }
  touching_ = std::move(next);
  deliverEvents(entered, touching);
}

void BulletPhysics::deliverEvents(const std::vector<PairKey>& entered, const std::map<PairKey, Touch>& touching) {
  struct Event {
    Ref<Collider> first;
    Ref<Collider> second;
    Touch touch;
  };
  std::vector<Event> events;
  for (const PairKey& key : entered) {
    ColliderProxy* a = proxyById(key.first);
    ColliderProxy* b = proxyById(key.second);
    if (!a || !b) continue;
    events.push_back({refTo(a->collider), refTo(b->collider), touching.at(key)});
  }
  // Handlers may disable, destroy or add colliders: everything above is settled first.
  for (const Event& e : events) {
    Collider* a = e.first.get();
    Collider* b = e.second.get();
    if (!a || !b) continue;
    if (e.touch.trigger) {
      auto notify = [this](Collider& self, Collider& other) {
        world().sendTriggerEnter(self.gameObject(), other);
        Rigidbody* body = self.attachedRigidbody();
        if (body && &body->gameObject() != &self.gameObject() && other.alive()) {
          world().sendTriggerEnter(body->gameObject(), other);
        }
      };
      notify(*a, *b);
      if (e.first.get() && e.second.get()) notify(*b, *a);
      continue;
    }
    auto collision = [&](Collider& self, Collider& other, Vector3 normalTowardSelf) {
      Collision c;
      c.gameObject = &eventTarget(other);
      c.collider = &other;
      c.rigidbody = other.attachedRigidbody();
      c.thisCollider = &self;
      c.contact = {e.touch.point, normalTowardSelf};
      return c;
    };
    world().sendCollisionEnter(eventTarget(*a), collision(*a, *b, e.touch.normalTowardFirst));
    a = e.first.get();
    b = e.second.get();
    if (a && b) world().sendCollisionEnter(eventTarget(*b), collision(*b, *a, -e.touch.normalTowardFirst));
  }
}

void BulletPhysics::forgetPairs(std::uint64_t id) {
  std::erase_if(touching_, [id](const auto& entry) { return entry.first.first == id || entry.first.second == id; });
}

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

std::vector<Collider*> BulletPhysics::overlapSphere(Vector3 center, float radius, LayerMask mask,
                                                    TriggerQuery triggers) {
  ensureSynced();
  ensureTrees();
  radius = std::max(radius, 0.0f);
  QueryFilter filter{mask, triggers == TriggerQuery::Ignore};
  std::vector<const ColliderProxy*> found;
  auto visit = [&](const ColliderProxy& proxy) {
    if (filter.accepts(proxy) && overlaps(proxy, center, radius, nullptr)) found.push_back(&proxy);
  };
  staticTree_.overlap(center - Vector3(radius), center + Vector3(radius), visit);
  moverTree_.overlap(center - Vector3(radius), center + Vector3(radius), visit);
  std::sort(found.begin(), found.end(), [](auto* a, auto* b) { return a->id < b->id; });
  std::vector<Collider*> colliders;
  colliders.reserve(found.size());
  for (const auto* p : found) colliders.push_back(p->collider);
  return colliders;
}

void BulletPhysics::drawColliders(DebugDraw& draw) {
  for (auto& proxy : colliders_) {
    Collider& c = *proxy->collider;
    Color color = c.isTrigger ? debug_colors::lightBlue
                              : (c.attachedRigidbody() ? debug_colors::orange : debug_colors::green);
    WorldShape s = physics_detail::worldShapeOf(c);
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
        physics_detail::appendWorldTriangles(c, v, idx);
        for (std::size_t i = 0; i + 2 < idx.size(); i += 3) {
          draw.line(v[idx[i]], v[idx[i + 1]], color);
          draw.line(v[idx[i + 1]], v[idx[i + 2]], color);
          draw.line(v[idx[i + 2]], v[idx[i]], color);
        }
        break;
      }
    }
  }
}

}  // namespace furtif
