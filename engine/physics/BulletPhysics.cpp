#include "engine/physics/BulletPhysics.h"

#include <algorithm>
#include <string>

#include "engine/core/WorldHooks.h"
#include "engine/physics/BulletConversions.h"
#include "engine/physics/ColliderGeometry.h"
#include "engine/scene/SceneError.h"
#include "platform/BoxCollider.h"
#include "platform/CapsuleCollider.h"
#include "platform/GameObject.h"
#include "platform/MeshCollider.h"
#include "platform/Quote.h"
#include "platform/SphereCollider.h"
#include "platform/World.h"

namespace furtif {

FURTIF_SERVICE(BulletPhysics, Physics, 200)

using physics_detail::BodyProxy;
using physics_detail::ColliderProxy;
using physics_detail::ShapeKey;
using physics_detail::toBt;
using physics_detail::toGlm;
using physics_detail::WorldShape;

namespace {

// Gathers what a shape is built from, so that comparing two keys tells whether it must be rebuilt.
// Position and rotation are left out: a plain move keeps the shape. Fields of other kinds keep
// their defaults, and the casts rely on shape() matching the collider's class.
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
      // Both arrays are hashed as one run of bytes; the vertex count adds where the first one
      // ends.
      key.meshHash = hash ^ m.vertices.size();
      break;
    }
  }
  return key;
}

// An inactive or disabled body counts as none, so its colliders are then treated like those
// without a body.
Rigidbody* registeredBodyOf(const Collider& collider) {
  Rigidbody* body = collider.attachedRigidbody();
  return body && body->isActiveAndEnabled() ? body : nullptr;
}

// A solid collider of a dynamic body: Bullet pairs these with everything they overlap.
bool isSimulated(const Collider& collider) {
  const Rigidbody* body = collider.attachedRigidbody();
  return body && !body->isKinematic && !collider.isTrigger;
}

// Colliders whose fields (size, trigger flag, mesh) each frame's first sync checks besides the
// moved ones: a field written at run time on a collider that stands still applies within
// colliderCount / kFieldChecksPerSync frames (at once with syncTransforms), at a cost that does
// not grow with the level.
constexpr std::size_t kFieldChecksPerSync = 16;

}  // namespace

// ---- Life ----------------------------------------------------------------------------------

BulletPhysics::BulletPhysics(World& world) : Physics(world) {
  // Both worlds share this configuration. Bullet keeps raw pointers to the configuration,
  // dispatchers, broadphases and solver, so these have to outlive the worlds built on them.
  config_ = std::make_unique<btDefaultCollisionConfiguration>();
  queryDispatcher_ = std::make_unique<btCollisionDispatcher>(config_.get());
  // The query world needs its tree for lookups but no list of overlapping pairs, so the pair cache
  // stores nothing.
  queryPairs_ = std::make_unique<btNullPairCache>();
  queryBroadphase_ = std::make_unique<btDbvtBroadphase>(queryPairs_.get());
  // Its tree of still colliders is built as they come; re-balancing one percent of it every step
  // would cost each step in proportion to the level's walls.
  queryBroadphase_->m_fupdates = 0;
  queryWorld_ = std::make_unique<btCollisionWorld>(queryDispatcher_.get(), queryBroadphase_.get(), config_.get());

  simDispatcher_ = std::make_unique<btCollisionDispatcher>(config_.get());
  simBroadphase_ = std::make_unique<btDbvtBroadphase>();
  solver_ = std::make_unique<btSequentialImpulseConstraintSolver>();
  simWorld_ = std::make_unique<btDiscreteDynamicsWorld>(simDispatcher_.get(), simBroadphase_.get(), solver_.get(),
                                                        config_.get());
  simWorld_->setGravity(toBt(gravity_));
  // Static colliders' boxes change only when they move, and updateWorldGeometry refreshes them
  // then: the step refreshes the active objects' alone.
  simWorld_->setForceUpdateAllAabbs(false);
  queryWorld_->setForceUpdateAllAabbs(false);
  // The flag gives the compound a tree over its children, so a body is tested against the walls
  // near it and not against the whole level.
  staticCompound_ = std::make_unique<btCompoundShape>(true);
  staticObject_ = std::make_unique<btCollisionObject>();
  staticObject_->setCollisionShape(staticCompound_.get());
  // Bullet multiplies the friction of the two objects in contact by default, so zero here means
  // none against static geometry.
  staticObject_->setFriction(0.0f);
  staticObject_->setRestitution(0.0f);
  staticObject_->setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT);
}

// Takes the objects out of the worlds while both still exist, and clears the components' proxy_
// pointers and pose watches, since the proxies they refer to go away with the service.
BulletPhysics::~BulletPhysics() {
  for (auto& body : bodies_) {
    if (body->body) simWorld_->removeRigidBody(body->body.get());
    body->rigidbody->proxy_ = nullptr;
  }
  for (auto& proxy : colliders_) {
    removeSimObject(*proxy);
    queryWorld_->removeCollisionObject(proxy->queryObject.get());
    proxy->collider->proxy_ = nullptr;
    WorldHooks::watchPose(proxy->collider->transform(), nullptr);
  }
  if (staticObjectInWorld_) simWorld_->removeCollisionObject(staticObject_.get());
}

// ---- Watching what moves -------------------------------------------------------------------

void BulletPhysics::watch(Collider& collider) {
  Transform& transform = collider.transform();
  // The watch belongs to the transform, so several colliders on one object share it; unwatch keeps
  // it until the last registered one leaves.
  WorldHooks::watchPose(transform, this);
  // A new collider is checked at the next sync like a moved one: its fields are often set just
  // after it was added.
  WorldHooks::notifyPose(transform);
}

void BulletPhysics::unwatch(Collider& collider) {
  for (const auto& component : collider.gameObject().components()) {
    auto* other = dynamic_cast<Collider*>(component.get());
    if (other && other != &collider && other->proxy_) return;
  }
  Transform& transform = collider.transform();
  // Both lists hold raw transform pointers, so the entry leaves each of them before the transform
  // can be destroyed.
  std::erase(movedTransforms_, &transform);
  std::erase(movedTaking_, &transform);
  WorldHooks::watchPose(transform, nullptr);
}

// Bullet bodies carry a gravity of their own besides the world's. prepareBodies writes it again
// for each body, with zero where useGravity is off.
void BulletPhysics::setGravity(Vector3 gravity) {
  gravity_ = gravity;
  simWorld_->setGravity(toBt(gravity));
  for (auto& body : bodies_) {
    if (body->body && body->rigidbody->useGravity) body->body->setGravity(toBt(gravity));
  }
}

// ---- Registration --------------------------------------------------------------------------

void BulletPhysics::refuse(const Component& component, const std::string& fault) {
  world().log().error("physics: " + fault);
  // Every refusal is logged, but only the first is kept, for sceneLoaded to throw.
  if (!firstRefusal_.first) firstRefusal_ = {refTo(const_cast<Component*>(&component)), fault};
}

void BulletPhysics::sceneLoaded() {
  updateMembership();
  // The exchange empties firstRefusal_ before the throw, so the same refusal is not reported by a
  // later call.
  auto refusal = std::exchange(firstRefusal_, {});
  if (refusal.first) throw ComponentError(*refusal.first, refusal.second);
}

// Builds the shape and pose first, then checks for a pile-up, and only then enters the collider in
// the query world and in colliders_. A refusal on the way leaves proxy_ null and nothing to undo,
// since the proxy is still local. Joining a body or the static compound waits for
// updateMembership.
void BulletPhysics::addCollider(Collider& collider) {
  if (collider.proxy_ || collider.gameObject().isTemplate()) return;
  if (colliders_.size() >= physics_limits::maxColliders) {
    refuse(collider, collider.type().name() + " on " + quoteText(collider.gameObject().path()) + " is past the " +
                         std::to_string(physics_limits::maxColliders) + " colliders one scene may hold");
    return;
  }
  auto proxy = std::make_unique<ColliderProxy>();
  proxy->collider = &collider;
  const auto& components = collider.gameObject().components();
  std::uint64_t index = 0;
  while (index < components.size() && components[index].get() != &collider) ++index;
  // The object's serial takes the high bits and the component's index the low eight: serial 5,
  // index 2 gives 5 * 256 + 2 = 1282. The cap at 255 keeps the index out of the serial's bits.
  proxy->id = (collider.gameObject().serial() << 8) | std::min<std::uint64_t>(index, 255);
  proxy->layer = collider.gameObject().layer();
  proxy->trigger = collider.isTrigger;
  proxy->queryObject = std::make_unique<btCollisionObject>();
  proxy->queryObject->setUserPointer(proxy.get());
  // The scale is taken without its sign, as syncCollider does; otherwise the keys of a mirrored
  // object would differ at its first sync.
  rebuildShape(*proxy, keyOf(collider, glm::abs(collider.transform().lossyScale())));
  // Needs the shape built above, because it measures the box from it. That box is what the pile-up
  // count below tests.
  updateWorldGeometry(*proxy);
  proxy->syncedVersion = collider.transform().version();
  // A projectile moved before its first step is swept from where it appeared.
  proxy->stepPosition = toGlm(proxy->pose.getOrigin());
  proxy->hasStepPose = true;
  if (isSimulated(collider) && bodyCollidersOverlapping(*proxy) >= physics_limits::maxPileUp) {
    refuse(collider, collider.type().name() + " on " + quoteText(collider.gameObject().path()) + " starts inside " +
                         std::to_string(physics_limits::maxPileUp) +
                         " or more colliders of other dynamic bodies: a pile-up the physics refuses");
    return;
  }
  queryWorld_->addCollisionObject(proxy->queryObject.get(), btBroadphaseProxy::DefaultFilter,
                                  btBroadphaseProxy::AllFilter);
  collider.proxy_ = proxy.get();
  colliders_.push_back(std::move(proxy));
  watch(collider);
  membershipDirty_ = true;
  moverTreeDirty_ = true;  // ensureTrees finds out whether it joins the static tree
  classifyPending_ = true;
}

// Undoes each reference to the proxy before colliders_ releases it: the body's compound, the
// simulation and query worlds, the remembered pairs, the pose watch and the lists of raw pointers.
void BulletPhysics::removeCollider(Collider& collider) {
  ColliderProxy* proxy = collider.proxy_;
  if (!proxy) return;
  if (BodyProxy* body = proxy->body) {
    // The body's compound refers to this shape: rebuild it without the shape before it goes.
    proxy->body = nullptr;
    auto& members = body->members;
    members.erase(std::remove(members.begin(), members.end(), proxy), members.end());
    // The revisions are refilled to match the shortened list, so the next updateMembership finds
    // no difference and does not rebuild this body again.
    body->memberRevisions.clear();
    for (auto* m : members) body->memberRevisions.push_back(m->shapeRevision);
    rebuildBody(*body);
  }
  removeSimObject(*proxy);
  queryWorld_->removeCollisionObject(proxy->queryObject.get());
  forgetPairs(proxy->id);
  collider.proxy_ = nullptr;
  unwatch(collider);
  std::erase(bodyColliders_, proxy);
  std::erase(movers_, proxy);
  classifyPending_ = true;
  auto it = std::find_if(colliders_.begin(), colliders_.end(), [&](const auto& p) { return p.get() == proxy; });
  // The tree that holds it must not be walked again before it is rebuilt.
  (proxy->inStaticTree ? staticTreeDirty_ : moverTreeDirty_) = true;
  // Swapping with the last entry avoids shifting the rest, but changes the order of colliders_;
  // code that needs a stable order sorts by id. The pop frees the proxy.
  std::swap(*it, colliders_.back());
  colliders_.pop_back();
  membershipDirty_ = true;
}

// Creates only the bookkeeping entry. The Bullet body follows when updateMembership sees that a
// body that is not kinematic has none and calls rebuildBody.
void BulletPhysics::addBody(Rigidbody& body) {
  if (body.proxy_ || body.gameObject().isTemplate()) return;
  const std::string who = "Rigidbody on " + quoteText(body.gameObject().path());
  for (const auto& other : bodies_) {
    // Compares the owning objects, not the bodies: a second Rigidbody on one object is refused and
    // keeps a null proxy_.
    if (&other->rigidbody->gameObject() == &body.gameObject()) {
      refuse(body, who + " is a second one: an object moves with one body");
      return;
    }
  }
  if (bodies_.size() >= physics_limits::maxBodies) {
    refuse(body, who + " is past the " + std::to_string(physics_limits::maxBodies) + " bodies one scene may hold");
    return;
  }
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
  // The erase below frees the proxy, so colliders must drop their pointers to it first.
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

// A linear search that gives null once the collider is gone, so an id can be kept where a proxy
// pointer might dangle.
ColliderProxy* BulletPhysics::proxyById(std::uint64_t id) const {
  for (const auto& p : colliders_) {
    if (p->id == id) return p.get();
  }
  return nullptr;
}

// ---- Shapes and poses ----------------------------------------------------------------------

void BulletPhysics::rebuildShape(ColliderProxy& proxy, const ShapeKey& key) {
  // Bullet's objects point at the old shape, so the collider leaves both worlds before it is
  // replaced and returns afterwards. A collider still being added has no broadphase handle, and
  // addCollider inserts it later.
  bool inQueryWorld = proxy.queryObject->getBroadphaseHandle() != nullptr;
  if (inQueryWorld) queryWorld_->removeCollisionObject(proxy.queryObject.get());
  bool hadSim = proxy.simObject != nullptr || proxy.staticChild >= 0;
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
      // Bullet takes the length of the cylinder between the caps, not the full height: a half
      // height of 1 and a radius of 0.5 give 2 * (1 - 0.5) = 1.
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
      // Released in the order of dependence: the shape points at the arrays, and the arrays at the
      // vertices.
      proxy.shape.reset();
      proxy.meshArrays.reset();
      proxy.meshVertices.clear();
      // The scale is worked into the vertices, so the Bullet shape itself needs none.
      for (Vector3 v : local) proxy.meshVertices.push_back(toBt(v * world.scale));
      proxy.meshIndices = tris;
      // An empty mesh still gets a shape, since the code after the switch and updateWorldGeometry
      // use proxy.shape without a test.
      if (tris.empty()) {
        proxy.shape = std::make_unique<btEmptyShape>();
        break;
      }
      btIndexedMesh part;
      part.m_numTriangles = static_cast<int>(tris.size() / 3);
      // Bullet reads these buffers in place and makes no copy, so meshIndices and meshVertices
      // must not change or reallocate while the shape lives. The vertex stride is that of
      // btVector3, which holds a fourth, unused float.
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
  // Each rebuild takes a fresh number, so updateMembership can spot a reshaped member even when
  // the list of members is the same.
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

// Derives the pose, the primitive figures and the box from the transform, then passes them on to
// whichever Bullet objects the proxy has. The shape must already match the collider, because the
// box is measured from it. A dynamic body's compound is not touched here.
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
  if (proxy.staticChild >= 0) {
    // A static child that moves leaves the compound for an object of its own.
    removeStaticChild(proxy);
    // placeSimObject goes by movedSinceAdded, which syncCollider sets before it calls this: a
    // collider that moved gets its own object, one that was only reshaped returns to the compound
    // at its new pose.
    placeSimObject(proxy);
  }
}

// Brings one collider up to date and tells whether its pose or shape changed. The transform's
// version shows a move and the shape key shows edited fields, so a collider at rest costs little
// more than building and comparing a key.
bool BulletPhysics::syncCollider(ColliderProxy& proxy) {
  Collider& collider = *proxy.collider;
  const Transform& transform = collider.transform();
  std::uint64_t version = transform.version();
  bool moved = version != proxy.syncedVersion;
  // The world scale is worked out only after a move; otherwise the scale in the old key still
  // holds.
  Vector3 scale = moved ? glm::abs(transform.lossyScale()) : proxy.key.scale;
  ShapeKey key = keyOf(collider, scale);
  bool reshaped = !(key == proxy.key);
  // Comes before updateWorldGeometry, which measures the new shape.
  if (reshaped) rebuildShape(proxy, key);
  const int layer = collider.gameObject().layer();
  // The query trees keep each collider's layer and trigger flag.
  if (collider.isTrigger != proxy.trigger || layer != proxy.layer) {
    (proxy.inStaticTree ? staticTreeDirty_ : moverTreeDirty_) = true;
  }
  if (collider.isTrigger != proxy.trigger) {
    proxy.trigger = collider.isTrigger;
    membershipDirty_ = true;
  }
  proxy.layer = layer;
  // A change of layer or trigger flag alone ends here: the flags set above are enough, and the
  // geometry stays as it is.
  if (!moved && !reshaped) return false;
  if (moved && !proxy.movedSinceAdded) {
    // The first move turns the collider from part of the level into a mover; later syncs leave the
    // flag set, so it does not swing back when it comes to rest.
    proxy.movedSinceAdded = true;
    classifyPending_ = true;
  }
  (proxy.inStaticTree ? staticTreeDirty_ : moverTreeDirty_) = true;
  // A move may also be a new parent, and so a different body.
  if (registeredBodyOf(collider) != proxy.rigidbody) membershipDirty_ = true;
  updateWorldGeometry(proxy);
  proxy.syncedVersion = version;
  return true;
}

void BulletPhysics::syncObject(GameObject& object) {
  for (const auto& component : object.components()) {
    auto* collider = dynamic_cast<Collider*>(component.get());
    if (collider && collider->proxy_) syncCollider(*collider->proxy_);
  }
}

// Syncs the colliders of moved transforms first, then a slice of the others for edited fields, or
// the whole list when asked for everything. Membership comes last because those syncs may mark it
// dirty.
void BulletPhysics::syncAll(bool everything) {
  // Moves made while syncing (none today) land in the other list and wait for the next sync.
  movedTaking_.swap(movedTransforms_);
  for (Transform* transform : movedTaking_) WorldHooks::takePoseChange(*transform);
  for (Transform* transform : movedTaking_) syncObject(transform->gameObject());
  movedTaking_.clear();
  // The slice once a frame, however many steps it runs.
  const long long frame = world().time().frameCount();
  const bool sliceDue = fieldCheckedFrame_ != frame;
  fieldCheckedFrame_ = frame;
  // With 100 colliders and 16 checks a frame, the cursor gets round the level in 7 frames. A
  // second sync within the same frame checks none and handles only what moved.
  const std::size_t checks = everything ? colliders_.size()
                             : sliceDue ? std::min(kFieldChecksPerSync, colliders_.size())
                                        : 0;
  for (std::size_t i = 0; i < checks; ++i) {
    // The cursor is kept between syncs, and the list may have shrunk since, so it is tested before
    // each use.
    if (fieldCheckNext_ >= colliders_.size()) fieldCheckNext_ = 0;
    syncCollider(*colliders_[fieldCheckNext_++]);
  }
  updateMembership();
  syncedFrame_ = world().time().frameCount();
  syncPending_ = false;
}

// Repeated calls within a frame cost only this test, unless syncPending_ asks for another sync.
void BulletPhysics::ensureSynced() {
  if (syncPending_ || syncedFrame_ != world().time().frameCount()) syncAll();
}

void BulletPhysics::syncTransforms() { syncAll(true); }

// A collider that joins or leaves the static set (a body attached, a first move) rebuilds the
// static tree; anything else only the movers' one.
void BulletPhysics::ensureTrees() {
  // Comes before the flags are tested, because sorting the colliders may set them.
  if (classifyPending_) classifyColliders();
  if (!staticTreeDirty_ && !moverTreeDirty_) return;
  if (staticTreeDirty_) {
    // The item lists are members so that their memory is reused from one rebuild to the next.
    auto& still = treeItemsStill_;
    still.clear();
    for (auto& proxy : colliders_) {
      if (proxy->inStaticTree) still.push_back({proxy.get(), proxy->aabbLo, proxy->aabbHi});
    }
    staticTree_.build(still);
  }
  auto& moving = treeItemsMoving_;
  moving.clear();
  // The items copy each box, so a mover's new position reaches the tree only through a rebuild.
  // The movers' tree is rebuilt whichever flag was set.
  for (ColliderProxy* proxy : movers_) moving.push_back({proxy, proxy->aabbLo, proxy->aabbHi});
  moverTree_.build(moving);
  staticTreeDirty_ = moverTreeDirty_ = false;
}

// Sorts the colliders into the static set and the movers; only after a collider came, went,
// first moved or changed its body.
void BulletPhysics::classifyColliders() {
  classifyPending_ = false;
  movers_.clear();
  for (auto& proxy : colliders_) {
    // A collider with an active body is a mover even while it stands still; one without a body
    // becomes a mover at its first move.
    const bool isStatic = !proxy->rigidbody && !proxy->movedSinceAdded;
    // Only a collider that changes sides marks the static tree, so movers that come and go do not
    // cause the walls to be rebuilt.
    if (isStatic != proxy->inStaticTree) staticTreeDirty_ = true;
    proxy->inStaticTree = isStatic;
    if (!isStatic) movers_.push_back(proxy.get());
  }
  moverTreeDirty_ = true;
}

// ---- Simulation world membership -----------------------------------------------------------

void BulletPhysics::placeSimObject(ColliderProxy& proxy) {
  // Chooses how a solid collider outside any dynamic compound appears in the simulation: as a
  // child of the static compound if it has no body and never moved, as a static object of its own
  // if it has moved, or as a kinematic object if it has an active body. That last case includes a
  // mesh on a dynamic body, which updateMembership keeps out of the compound.
  bool kinematic = proxy.rigidbody != nullptr;
  if (!kinematic && !proxy.movedSinceAdded) {
    if (proxy.staticChild >= 0) return;
    removeSimObject(proxy);
    addStaticChild(proxy);
    return;
  }
  // An object of the right kind is kept; updateWorldGeometry keeps its pose current.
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
  // A kinematic object that fell asleep could leave the bodies touching it without updates when it
  // moves on.
  if (kinematic) proxy.simObject->setActivationState(DISABLE_DEACTIVATION);
  // Only dynamic bodies need to meet the stand-ins.
  simWorld_->addCollisionObject(proxy.simObject.get(), group, btBroadphaseProxy::DefaultFilter);
}

// staticChildren_ mirrors the compound: entry i is the proxy of child i, and staticChild is that
// i. Additions and removals must touch both in step.
void BulletPhysics::addStaticChild(ColliderProxy& proxy) {
  proxy.staticChild = static_cast<int>(staticChildren_.size());
  staticChildren_.push_back(&proxy);
  staticCompound_->addChildShape(proxy.pose, proxy.shape.get());
  staticObjectDirty_ = true;
}

// With four children, removing index 1 puts child 3 in place 1, and the same is done in
// staticChildren_ so that the moved proxy's staticChild becomes 1.
void BulletPhysics::removeStaticChild(ColliderProxy& proxy) {
  const int index = proxy.staticChild;
  // Bullet moves the last child into the freed place.
  staticCompound_->removeChildShapeByIndex(index);
  staticChildren_[static_cast<std::size_t>(index)] = staticChildren_.back();
  staticChildren_[static_cast<std::size_t>(index)]->staticChild = index;
  staticChildren_.pop_back();
  // Comes after the moved proxy was renumbered: when the removed child is itself the last, the
  // line above wrote its old index back into this same proxy.
  proxy.staticChild = -1;
  staticObjectDirty_ = true;
}

// The compound's box only grows as children come (a removed child leaves it as large): cheap,
// and never too small.
void BulletPhysics::refreshStaticObject() {
  // The shared object joins the world once the compound first has a child, and stays there even if
  // it is emptied later. After that only its box needs refreshing.
  if (!staticObjectDirty_) return;
  staticObjectDirty_ = false;
  if (!staticObjectInWorld_) {
    if (staticChildren_.empty()) return;
    simWorld_->addCollisionObject(staticObject_.get(), btBroadphaseProxy::StaticFilter,
                                  btBroadphaseProxy::DefaultFilter);
    staticObjectInWorld_ = true;
  }
  simWorld_->updateSingleAabb(staticObject_.get());
}

void BulletPhysics::removeSimObject(ColliderProxy& proxy) {
  if (proxy.staticChild >= 0) removeStaticChild(proxy);
  if (!proxy.simObject) return;
  simWorld_->removeCollisionObject(proxy.simObject.get());
  proxy.simObject.reset();
}

void BulletPhysics::updateMembership() {
  if (!membershipDirty_) return;
  membershipDirty_ = false;
  moverTreeDirty_ = true;
  classifyPending_ = true;
  std::vector<ColliderProxy*> withBody;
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
    if (body) withBody.push_back(proxy.get());
  }
  bodyColliders_ = std::move(withBody);
  for (auto& body : bodies_) {
    std::vector<ColliderProxy*> members;
    for (ColliderProxy* proxy : bodyColliders_) {
      if (proxy->body == body.get()) members.push_back(proxy);
    }
    // colliders_ changes its order on removal; without the sort, the same members in another order
    // would look like a change and rebuild the body.
    std::sort(members.begin(), members.end(), [](auto* a, auto* b) { return a->id < b->id; });
    std::vector<std::uint64_t> revisions;
    for (auto* m : members) revisions.push_back(m->shapeRevision);
    bool wantsBody = !body->rigidbody->isKinematic;
    // wantsBody catches a body whose isKinematic was switched since the last pass: it then has a
    // Bullet body it should lose, or lacks one it needs.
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
    // The body goes before the compound it points at.
    body.body.reset();
    body.compound.reset();
    return;
  }
  const Transform& t = rb.transform();
  btTransform bodyPose(toBt(t.rotation()), toBt(t.position()));
  btTransform inverse = bodyPose.inverse();
  auto compound = std::make_unique<btCompoundShape>();
  // Child poses are relative to the body: with no rotation, a body at x = 10 and a collider at x =
  // 12 give a child at x = 2.
  for (ColliderProxy* m : body.members) compound->addChildShape(inverse * m->pose, m->shape.get());
  // Bullet takes a mass of zero to mean a static object, so zero or negative masses are raised to
  // 0.001.
  float mass = std::max(rb.mass, 1e-3f);
  // Stands in for a body without colliders, which has no shape to work the inertia out from.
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
  // By now the body points at the new compound, so this assignment can free the old one. The child
  // shapes belong to the collider proxies and stay.
  body.compound = std::move(compound);
  body.body->setWorldTransform(bodyPose);
  body.body->setInterpolationWorldTransform(bodyPose);
  body.body->setActivationState(DISABLE_DEACTIVATION);
  body.body->setAngularFactor(rb.freezeRotation ? 0.0f : 1.0f);
  // The component's velocity is put back, so a rebuild in mid-flight does not stop the body.
  body.body->setLinearVelocity(toBt(rb.velocity_));
  float smallest = 1e9f;
  for (ColliderProxy* m : body.members) {
    smallest = std::min(smallest, physics_detail::minimumHalfExtent(physics_detail::worldShapeOf(*m->collider)));
  }
  if (smallest < 1e9f && smallest > 0.0f) {
    // Continuous collision starts when one step moves the body more than half its smallest half
    // extent: 0.5 gives a threshold of 0.25 and a swept sphere of radius 0.4. A body without
    // members leaves smallest at 1e9 and skips this.
    body.body->setCcdMotionThreshold(smallest * 0.5f);
    body.body->setCcdSweptSphereRadius(smallest * 0.8f);
  }
  simWorld_->addRigidBody(body.body.get(), btBroadphaseProxy::DefaultFilter, btBroadphaseProxy::AllFilter);
  body.appliedMass = rb.mass;
  body.appliedFreeze = rb.freezeRotation;
  // Marks the current transform as already known to Bullet, so prepareBodies does not set the pose
  // again.
  body.writtenVersion = t.version();
}

// Counts solid colliders of other dynamic bodies whose boxes meet this one's; exact shapes are not
// compared, so near misses may count. It asks the query broadphase, where each registered collider
// has one object whose user pointer is its proxy.
int BulletPhysics::bodyCollidersOverlapping(const ColliderProxy& proxy) const {
  struct Counter final : btBroadphaseAabbCallback {
    const ColliderProxy* self = nullptr;
    const Rigidbody* own = nullptr;
    int count = 0;
    bool process(const btBroadphaseProxy* handle) override {
      const auto* object = static_cast<const btCollisionObject*>(handle->m_clientObject);
      const auto* other = static_cast<const ColliderProxy*>(object->getUserPointer());
      if (other && other != self && isSimulated(*other->collider)) {
        // Colliders of the same body are meant to overlap and do not count.
        if (other->collider->attachedRigidbody() != own) ++count;
      }
      // True tells Bullet to go on to the next overlap.
      return true;
    }
  } counter;
  counter.self = &proxy;
  counter.own = proxy.collider->attachedRigidbody();
  queryBroadphase_->aabbTest(toBt(proxy.aabbLo), toBt(proxy.aabbHi), counter);
  return counter.count;
}

// Passes to Bullet what may have changed on the components since the last step. Kinematic bodies
// have no Bullet body and are skipped.
void BulletPhysics::prepareBodies() {
  for (auto& body : bodies_) {
    if (!body->body) continue;
    Rigidbody& rb = *body->rigidbody;
    const Transform& t = rb.transform();
    btRigidBody& b = *body->body;
    // A version other than the one last recorded means something besides the simulation moved the
    // transform. Otherwise Bullet's own pose stands and is not passed through the transform again.
    if (t.version() != body->writtenVersion) {
      btTransform pose(toBt(t.rotation()), toBt(t.position()));
      b.setWorldTransform(pose);
      // The interpolation pose moves too, so the jump does not show up as motion.
      b.setInterpolationWorldTransform(pose);
    }
    if (rb.mass != body->appliedMass || rb.freezeRotation != body->appliedFreeze) {
      float mass = std::max(rb.mass, 1e-3f);
      btVector3 inertia(1, 1, 1);
      if (body->compound->getNumChildShapes() > 0) body->compound->calculateLocalInertia(mass, inertia);
      b.setMassProps(mass, inertia);
      b.updateInertiaTensor();
      b.setAngularFactor(rb.freezeRotation ? 0.0f : 1.0f);
      // A zero angular factor stops new spin but leaves what the body already has, so that is
      // cleared here.
      if (rb.freezeRotation) b.setAngularVelocity(btVector3(0, 0, 0));
      body->appliedMass = rb.mass;
      body->appliedFreeze = rb.freezeRotation;
    }
    b.setGravity(rb.useGravity ? toBt(gravity_) : btVector3(0, 0, 0));
    b.setDamping(std::max(rb.drag, 0.0f), 0.05f);
    // The component's velocity overrides Bullet's, so a value set between steps takes effect in
    // the next one.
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
    // With rotation frozen, the transform keeps its own rotation and only the position is written.
    if (!rb.freezeRotation) t.setRotation(toGlm(pose.getRotation()));
    rb.velocity_ = toGlm(body->body->getLinearVelocity());
    // Read after both writes, so these changes are not taken for an outside move by the next
    // prepareBodies.
    body->writtenVersion = t.version();
  }
}

}  // namespace furtif
