// The physics step: simulation, then contact and trigger detection and their events.
#include <algorithm>

#include "engine/physics/BulletConversions.h"
#include "engine/physics/BulletPhysics.h"
#include "engine/core/WorldHooks.h"
#include "engine/physics/ColliderGeometry.h"
#include "platform/GameObject.h"
#include "platform/World.h"

namespace furtif {

using physics_detail::ColliderProxy;
using physics_detail::NearContact;
using physics_detail::SweepHit;
using physics_detail::toBt;
using physics_detail::toGlm;
using physics_detail::WorldShape;

namespace {

// A new contact needs the shapes within this distance; a known one lasts while Bullet still
// reports it (its breaking threshold), so resting contacts do not flicker.
constexpr float kEnterDistance = 0.005f;
// A mover that jumps further than this in one step was teleported: it is not swept.
constexpr float kTeleportDistance = 20.0f;

// Every hit of a sweep, into a kept list.
struct AllSweepHits : btCollisionWorld::ConvexResultCallback {
  const btCollisionObject* self;
  std::vector<SweepHit>& hits;
  AllSweepHits(const btCollisionObject* s, std::vector<SweepHit>& into) : self(s), hits(into) { hits.clear(); }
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

// The nearest contact of one collider with each object it touches, into a kept list.
struct TouchCollector : btCollisionWorld::ContactResultCallback {
  const btCollisionObject* self;
  std::vector<NearContact>& nearest;
  std::uint64_t step;
  TouchCollector(const btCollisionObject* s, std::vector<NearContact>& list, std::uint64_t contactStep)
      : self(s), nearest(list), step(contactStep) {
    nearest.clear();
  }
  // A body collider tested earlier in this step has already met this one: the pair keeps that
  // side's contact, so the narrow phase is not run again from this side.
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    if (!ContactResultCallback::needsCollision(proxy)) return false;
    const auto* object = static_cast<const btCollisionObject*>(proxy->m_clientObject);
    const auto* other = static_cast<const ColliderProxy*>(object->getUserPointer());
    return !other || other->contactsTestedInStep != step;
  }
  btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int,
                           const btCollisionObjectWrapper* w1, int, int) override {
    bool selfIsA = w0->getCollisionObject() == self;
    const btCollisionObject* other = selfIsA ? w1->getCollisionObject() : w0->getCollisionObject();
    btVector3 n = selfIsA ? cp.m_normalWorldOnB : -cp.m_normalWorldOnB;
    btVector3 point = selfIsA ? cp.getPositionWorldOnB() : cp.getPositionWorldOnA();
    float distance = cp.getDistance();
    auto it = std::find_if(nearest.begin(), nearest.end(), [&](const NearContact& c) { return c.object == other; });
    if (it == nearest.end()) nearest.push_back({other, distance, point, n});
    else if (distance < it->distance) *it = {other, distance, point, n};
    return 0.0f;
  }
};

// Sorted lists of pairs, looked up and filled like maps.
template <class V>
auto findPair(std::vector<std::pair<std::pair<std::uint64_t, std::uint64_t>, V>>& pairs,
              std::pair<std::uint64_t, std::uint64_t> key) {
  return std::lower_bound(pairs.begin(), pairs.end(), key, [](const auto& entry, const auto& k) { return entry.first < k; });
}
template <class V>
bool containsPair(const std::vector<std::pair<std::pair<std::uint64_t, std::uint64_t>, V>>& pairs,
                  std::pair<std::uint64_t, std::uint64_t> key) {
  auto it = std::lower_bound(pairs.begin(), pairs.end(), key, [](const auto& entry, const auto& k) { return entry.first < k; });
  return it != pairs.end() && it->first == key;
}
// Like map::emplace: a key already present keeps its value.
template <class V>
void addPair(std::vector<std::pair<std::pair<std::uint64_t, std::uint64_t>, V>>& pairs,
             std::pair<std::uint64_t, std::uint64_t> key, const V& value) {
  auto it = findPair(pairs, key);
  if (it == pairs.end() || it->first != key) pairs.insert(it, {key, value});
}

GameObject& eventTarget(Collider& collider) {
  Rigidbody* body = collider.attachedRigidbody();
  return body ? body->gameObject() : collider.gameObject();
}

}  // namespace

// ---- The step ------------------------------------------------------------------------------

void BulletPhysics::physicsStep(float fixedDelta) {
  syncAll();
  for (auto& body : bodies_) {
    if ((body->body != nullptr) == body->rigidbody->isKinematic) membershipDirty_ = true;
  }
  updateMembership();
  prepareBodies();
  refreshStaticObject();
  simWorld_->stepSimulation(fixedDelta, 0);
  writeBackBodies();
  syncAll();
  queryBroadphase_->calculateOverlappingPairs(queryDispatcher_.get());
  detectContacts(fixedDelta);
}

void BulletPhysics::collectContacts(ColliderProxy& proxy) {
  TouchCollector collector(proxy.queryObject.get(), nearContacts_, contactStep_);
  queryWorld_->contactTest(proxy.queryObject.get(), collector);
  proxy.contactsTestedInStep = contactStep_;
  for (const NearContact& contact : nearContacts_) {
    auto* other = static_cast<ColliderProxy*>(contact.object->getUserPointer());
    if (!other || other == &proxy) continue;
    if (proxy.rigidbody && other->rigidbody == proxy.rigidbody) continue;
    PairKey key = std::minmax(proxy.id, other->id);
    if (contact.distance > kEnterDistance && !containsPair(touching_, key)) continue;
    Touch touch;
    touch.trigger = proxy.trigger || other->trigger;
    touch.point = toGlm(contact.point);
    Vector3 towardSelf = toGlm(contact.normalTowardSelf);
    touch.normalTowardFirst = key.first == proxy.id ? towardSelf : -towardSelf;
    addPair(touchingNow_, key, touch);
  }
}

void BulletPhysics::collectSweep(ColliderProxy& proxy) {
  auto* convex = dynamic_cast<btConvexShape*>(proxy.shape.get());
  if (!convex || !proxy.hasStepPose) return;
  Vector3 now = toGlm(proxy.pose.getOrigin());
  float moved = glm::length(now - proxy.stepPosition);
  WorldShape shape = physics_detail::worldShapeOf(*proxy.collider);
  if (moved <= physics_detail::minimumHalfExtent(shape) || moved > kTeleportDistance) return;
  btTransform from(proxy.pose.getBasis(), toBt(proxy.stepPosition));
  AllSweepHits hits(proxy.queryObject.get(), sweepHits_);
  queryWorld_->convexSweepTest(convex, from, proxy.pose, hits, 0.0f);
  for (const auto& hit : hits.hits) {
    auto* other = static_cast<ColliderProxy*>(hit.object->getUserPointer());
    if (!other || other == &proxy) continue;
    if (proxy.rigidbody && other->rigidbody == proxy.rigidbody) continue;
    PairKey key = std::minmax(proxy.id, other->id);
    if (containsPair(touchingNow_, key)) continue;
    Touch touch;
    touch.trigger = proxy.trigger || other->trigger;
    touch.point = toGlm(hit.point);
    Vector3 towardSelf = toGlm(hit.normal);
    touch.normalTowardFirst = key.first == proxy.id ? towardSelf : -towardSelf;
    addPair(touchingNow_, key, touch);
  }
}

void BulletPhysics::detectContacts(float) {
  touchingNow_.clear();
  ++contactStep_;
  for (ColliderProxy* proxy : bodyColliders_) {
    collectContacts(*proxy);
    // Only kinematic movers are swept: a dynamic body placed by game code (a revived player sent
    // to its respawn point) is teleported, not dragged through the triggers on the way.
    if (proxy->rigidbody->isKinematic) collectSweep(*proxy);
  }
  // Colliders of the static tree never moved: their pose at the end of every step is the one
  // they were added with.
  if (classifyPending_) classifyColliders();
  for (ColliderProxy* proxy : movers_) {
    proxy->stepPosition = toGlm(proxy->pose.getOrigin());
    proxy->hasStepPose = true;
  }
  entered_.clear();
  touchingNext_.clear();
  for (const auto& [key, touch] : touchingNow_) {
    if (!containsPair(touching_, key)) entered_.push_back(key);
    touchingNext_.emplace_back(key, touch.trigger);
  }
  touching_.swap(touchingNext_);
  deliverEvents();
}

void BulletPhysics::deliverEvents() {
  events_.clear();
  for (const PairKey& key : entered_) {
    ColliderProxy* a = proxyById(key.first);
    ColliderProxy* b = proxyById(key.second);
    if (!a || !b) continue;
    events_.push_back({refTo(a->collider), refTo(b->collider), findPair(touchingNow_, key)->second});
  }
  // Handlers may disable, destroy or add colliders: everything above is settled first.
  // No step runs inside a handler, so the kept list is not refilled while it is walked.
  for (const TouchEvent& e : events_) {
    Collider* a = e.first.get();
    Collider* b = e.second.get();
    if (!a || !b) continue;
    if (e.touch.trigger) {
      auto notify = [this](Collider& self, Collider& other) {
        WorldHooks::sendTriggerEnter(world(), self.gameObject(), other);
        Rigidbody* body = self.attachedRigidbody();
        if (body && &body->gameObject() != &self.gameObject() && other.alive()) {
          WorldHooks::sendTriggerEnter(world(), body->gameObject(), other);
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
    WorldHooks::sendCollisionEnter(world(), eventTarget(*a), collision(*a, *b, e.touch.normalTowardFirst));
    a = e.first.get();
    b = e.second.get();
    if (a && b) WorldHooks::sendCollisionEnter(world(), eventTarget(*b), collision(*b, *a, -e.touch.normalTowardFirst));
  }
}

void BulletPhysics::forgetPairs(std::uint64_t id) {
  std::erase_if(touching_, [id](const auto& entry) { return entry.first.first == id || entry.first.second == id; });
}

}  // namespace furtif
