// The physics service on Bullet.
//
// Two Bullet worlds share the collision shapes:
// - the query world holds one object per collider at its current pose. Queries cull with its
//   broadphase and then run our closed-form tests (boxes, spheres, capsules) or Bullet's mesh
//   tests; contact and trigger detection runs Bullet's narrow phase in it.
// - the simulation world moves dynamic bodies (one compound per body) against the static and
//   kinematic colliders.
#pragma once

#include <btBulletCollisionCommon.h>
#include <btBulletDynamicsCommon.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/physics/ColliderTree.h"
#include "engine/physics/RayFan.h"
#include "engine/physics/ShapeQueries.h"
#include "platform/Collider.h"
#include "platform/Object.h"
#include "platform/Physics.h"
#include "platform/Rigidbody.h"

namespace furtif {

// What one physics world takes (docs/limits.md); past these a collider or body is refused with
// a logged error, and a scene load that holds one fails naming it. Bullet's pair cache grows with
// the square of the bodies piled in one place, so pile-ups are bounded where they start.
namespace physics_limits {
inline constexpr std::size_t maxColliders = 16384;
inline constexpr std::size_t maxBodies = 1024;
// Solid colliders of other dynamic bodies that a new dynamic body's solid collider may overlap
// where it appears. Kinematic bodies (guards, shots) may crowd: only their count is limited.
inline constexpr int maxPileUp = 32;
}  // namespace physics_limits

namespace physics_detail {

struct BodyProxy;

// What a collider's Bullet shape was built from; a change rebuilds it.
struct ShapeKey {
  ColliderShape kind = ColliderShape::Box;
  Vector3 center{0.0f};
  Vector3 scale{1.0f};
  Vector3 size{0.0f};
  float radius = 0.0f;
  float height = 0.0f;
  int direction = 1;
  std::uint64_t meshHash = 0;
  bool operator==(const ShapeKey&) const = default;
};

struct ColliderProxy {
  Collider* collider = nullptr;
  std::uint64_t id = 0;  // registration order: deterministic tie-break
  int layer = 0;
  bool trigger = false;
  Rigidbody* rigidbody = nullptr;  // attached body of any kind
  BodyProxy* body = nullptr;       // the dynamic body whose compound holds this shape

  ShapeKey key;
  // World-space geometry for the closed-form tests, next to what the queries read with it: a
  // level's guards each visit most of its colliders every frame.
  Vector3 aabbLo{0.0f};
  Vector3 aabbHi{0.0f};
  OrientedBox box;
  Capsule capsule;
  Vector3 sphereCenter{0.0f};
  float sphereRadius = 0.0f;

  std::uint64_t shapeRevision = 0;
  std::unique_ptr<btCollisionShape> shape;
  std::vector<btVector3> meshVertices;
  std::vector<int> meshIndices;
  std::unique_ptr<btTriangleIndexVertexArray> meshArrays;
  btTransform pose = btTransform::getIdentity();
  glm::mat3 rotation{1.0f};
  // Colliders without a body that never moved live in the static query tree.
  bool movedSinceAdded = false;
  bool inStaticTree = false;

  std::unique_ptr<btCollisionObject> queryObject;
  std::unique_ptr<btCollisionObject> simObject;  // stand-in for dynamic bodies to collide with
  bool simKinematic = false;
  // Index among the children of the simulation's one object of colliders that never moved, or -1.
  int staticChild = -1;
  std::uint64_t syncedVersion = 0;

  // Pose at the end of the last physics step: the start of the next sweep.
  Vector3 stepPosition{0.0f};
  bool hasStepPose = false;
  // The last step whose contact test this body collider has run: a pair of bodies is tested
  // from one side only.
  std::uint64_t contactsTestedInStep = 0;
};

// What a mover's sweep in the step meets.
struct SweepHit {
  const btCollisionObject* object;
  btVector3 point;
  btVector3 normal;
};

// The nearest contact of one collider with another object, as the step collects them.
struct NearContact {
  const btCollisionObject* object;
  float distance;
  btVector3 point;
  btVector3 normalTowardSelf;
};

struct BodyProxy {
  Rigidbody* rigidbody = nullptr;
  std::unique_ptr<btCompoundShape> compound;
  std::unique_ptr<btRigidBody> body;
  std::vector<ColliderProxy*> members;
  std::vector<std::uint64_t> memberRevisions;
  std::uint64_t writtenVersion = 0;
  float appliedMass = -1.0f;
  bool appliedFreeze = false;
};

}  // namespace physics_detail

class BulletPhysics final : public Physics, private PoseWatcher {
 public:
  explicit BulletPhysics(World& world);
  ~BulletPhysics() override;

  RaycastHit raycast(Vector3 origin, Vector3 direction, float maxDistance, LayerMask mask,
                     TriggerQuery triggers) override;
  std::vector<RaycastHit> sphereCastAll(Vector3 origin, float radius, Vector3 direction, float maxDistance,
                                        LayerMask mask, TriggerQuery triggers) override;
  void overlapSphereInto(std::vector<Collider*>& found, Vector3 center, float radius, LayerMask mask,
                         TriggerQuery triggers) override;
  void raycastFan(Vector3 center, std::span<const FanRay> rays, std::span<RaycastHit> hits, LayerMask mask,
                  TriggerQuery triggers) override;
  void syncTransforms() override;
  Vector3 gravity() const override { return gravity_; }
  void setGravity(Vector3 gravity) override;
  int colliderCount() const override { return static_cast<int>(colliders_.size()); }
  void drawColliders(DebugDraw& draw) override;

  void physicsStep(float fixedDelta) override;
  // Builds the new bodies at once so that a scene's refusals fail its load.
  void sceneLoaded() override;
  void sceneUnloading() override { firstRefusal_ = {}; }

  // Called by the components.
  void addCollider(Collider& collider);
  void removeCollider(Collider& collider);
  void addBody(Rigidbody& body);
  void removeBody(Rigidbody& body);

  // For benchmarks comparing against Bullet's own queries on the same objects.
  btCollisionWorld& queryWorld() { return *queryWorld_; }

 private:
  using ColliderProxy = physics_detail::ColliderProxy;
  using BodyProxy = physics_detail::BodyProxy;

  struct Touch {
    bool trigger = false;
    Vector3 point{0.0f};
    Vector3 normalTowardFirst{0.0f};
  };
  using PairKey = std::pair<std::uint64_t, std::uint64_t>;

  void ensureSynced();
  void ensureTrees();
  void classifyColliders();
  // Brings every collider whose object moved since the last sync up to date, plus a slice of
  // the others for edited fields; `everything` checks every collider instead.
  void syncAll(bool everything = false);
  void syncObject(GameObject& object);
  bool syncCollider(ColliderProxy& proxy);
  void poseChanged(Transform& transform) override { movedTransforms_.push_back(&transform); }
  void watch(Collider& collider);
  void unwatch(Collider& collider);
  void rebuildShape(ColliderProxy& proxy, const physics_detail::ShapeKey& key);
  void updateWorldGeometry(ColliderProxy& proxy);
  void updateMembership();
  void placeSimObject(ColliderProxy& proxy);
  void removeSimObject(ColliderProxy& proxy);
  void addStaticChild(ColliderProxy& proxy);
  void removeStaticChild(ColliderProxy& proxy);
  void refreshStaticObject();
  void rebuildBody(BodyProxy& body);
  void prepareBodies();
  void writeBackBodies();
  void detectContacts(float fixedDelta);
  void collectContacts(ColliderProxy& proxy);
  void collectSweep(ColliderProxy& proxy);
  void deliverEvents();
  void forgetPairs(std::uint64_t id);
  float reachDistance(Vector3 origin, float radius) const;
  void refuse(const Component& component, const std::string& fault);
  // Solid colliders of other dynamic bodies whose boxes overlap `proxy`'s.
  int bodyCollidersOverlapping(const ColliderProxy& proxy) const;
  BodyProxy* findBody(const Rigidbody* body) const;
  ColliderProxy* proxyById(std::uint64_t id) const;

  Vector3 gravity_{0.0f, -9.81f, 0.0f};

  std::unique_ptr<btDefaultCollisionConfiguration> config_;
  std::unique_ptr<btCollisionDispatcher> queryDispatcher_;
  std::unique_ptr<btNullPairCache> queryPairs_;
  std::unique_ptr<btDbvtBroadphase> queryBroadphase_;
  std::unique_ptr<btCollisionWorld> queryWorld_;

  std::unique_ptr<btCollisionDispatcher> simDispatcher_;
  std::unique_ptr<btDbvtBroadphase> simBroadphase_;
  std::unique_ptr<btSequentialImpulseConstraintSolver> solver_;
  std::unique_ptr<btDiscreteDynamicsWorld> simWorld_;
  // Colliders without a body that never moved meet dynamic bodies as children of this one
  // static object: Bullet walks every object of its world each step, however still.
  std::unique_ptr<btCompoundShape> staticCompound_;
  std::unique_ptr<btCollisionObject> staticObject_;
  std::vector<ColliderProxy*> staticChildren_;
  bool staticObjectInWorld_ = false;
  bool staticObjectDirty_ = false;

  std::vector<std::unique_ptr<ColliderProxy>> colliders_;
  std::vector<std::unique_ptr<BodyProxy>> bodies_;
  std::uint64_t nextId_ = 1;
  std::uint64_t nextRevision_ = 1;
  bool membershipDirty_ = true;
  // Transforms of watched objects moved (or relayered) since the last sync, and the list the
  // sync walks while new moves land in the first.
  std::vector<Transform*> movedTransforms_;
  std::vector<Transform*> movedTaking_;
  // Where the next slice of the field check starts.
  std::size_t fieldCheckNext_ = 0;
  long long fieldCheckedFrame_ = -1;
  // Colliders that have a body, in registration order: what the step tests for contacts.
  std::vector<ColliderProxy*> bodyColliders_;
  // Colliders outside the static tree, in registration order: the movers' tree is built from these.
  std::vector<ColliderProxy*> movers_;
  // Whether some collider may have joined or left the static set.
  bool classifyPending_ = true;
  long long syncedFrame_ = -1;
  bool syncPending_ = true;

  physics_detail::ColliderTree staticTree_;
  physics_detail::ColliderTree moverTree_;
  bool staticTreeDirty_ = true;
  bool moverTreeDirty_ = true;
  // Kept between rebuilds of the trees, which happen every frame while anything moves.
  std::vector<physics_detail::ColliderTree::Item> treeItemsStill_;
  std::vector<physics_detail::ColliderTree::Item> treeItemsMoving_;
  // Scratch of overlapSphereInto, kept so that a query every frame allocates nothing.
  std::vector<std::pair<std::uint64_t, Collider*>> overlapFound_;
  physics_detail::RayFan fan_;

  // The first component refused while a scene loads, which fails the load.
  std::pair<Ref<Component>, std::string> firstRefusal_;

  // Pairs touching at the end of the last step, with whether they were a trigger pair; sorted.
  std::vector<std::pair<PairKey, bool>> touching_;
  // Scratch of the step, kept so that a running level's steps allocate nothing: the pairs
  // touching now (sorted), the next touching_, the pairs that began, their events, and the
  // nearest contact of one collider with each object.
  struct TouchEvent {
    Ref<Collider> first;
    Ref<Collider> second;
    Touch touch;
  };
  std::vector<std::pair<PairKey, Touch>> touchingNow_;
  std::vector<std::pair<PairKey, bool>> touchingNext_;
  std::vector<PairKey> entered_;
  std::vector<TouchEvent> events_;
  std::vector<physics_detail::NearContact> nearContacts_;
  std::uint64_t contactStep_ = 0;
  std::vector<physics_detail::SweepHit> sweepHits_;
};

}  // namespace furtif
