/*
 * Ties a collider's enable, disable and destroy calls to its registration with the physics
 * service, which is looked up through the world each time. A set proxy_ marks the collider as
 * registered, and the removal paths do nothing without it.
 */
#include "platform/Collider.h"

#include "engine/physics/BulletPhysics.h"
#include "engine/physics/ColliderGeometry.h"
#include "platform/DebugDraw.h"
#include "platform/GameObject.h"
#include "platform/Rigidbody.h"
#include "platform/World.h"

namespace furtif {

namespace {

BulletPhysics* physicsOf(Collider& collider) {
  return static_cast<BulletPhysics*>(collider.world().findService<Physics>());
}

}  // namespace

Collider::~Collider() {
  // The service normally unregisters us in onDisable; this covers a world torn down oddly.
  if (proxy_) {
    // The lookup may give null while the world comes down; the removal is then skipped.
    if (auto* physics = physicsOf(*this)) physics->removeCollider(*this);
  }
}

Rigidbody* Collider::attachedRigidbody() const { return gameObject().getComponentInParent<Rigidbody>(); }

Vector3 Collider::worldCenter() const { return physics_detail::worldShapeOf(*this).position; }

void Collider::onEnable() {
  if (auto* physics = physicsOf(*this)) physics->addCollider(*this);
}

void Collider::onDisable() {
  if (!proxy_) return;
  if (auto* physics = physicsOf(*this)) physics->removeCollider(*this);
}

// Repeating the removal does nothing once proxy_ is null.
void Collider::onDestroy() { onDisable(); }

void Collider::onDrawGizmos(DebugDraw& draw) {
  physics_detail::drawOutline(*this, isTrigger ? debug_colors::lightBlue : debug_colors::green, draw);
}

}  // namespace furtif
