/*
 * Ties a body to its world's physics service: enabling adds it, and disabling, onDestroy or the
 * destructor removes it, but only while proxy_ is set and the world has that service. Position is
 * read from and written to the transform directly, with no copy kept here.
 */
#include "platform/Rigidbody.h"

#include "engine/physics/BulletPhysics.h"
#include "platform/GameObject.h"
#include "platform/World.h"

namespace furtif {

namespace {

BulletPhysics* physicsOf(Rigidbody& body) {
  // The downcast is unchecked, so the service found must be a BulletPhysics; a null stays null,
  // which callers test for.
  return static_cast<BulletPhysics*>(body.world().findService<Physics>());
}

}  // namespace

void Rigidbody::reflect(Reflector<Rigidbody>& r) {
  r.field("mass", &Rigidbody::mass);
  r.field("drag", &Rigidbody::drag);
  r.field("useGravity", &Rigidbody::useGravity);
  r.field("isKinematic", &Rigidbody::isKinematic);
  r.field("freezeRotation", &Rigidbody::freezeRotation);
  r.state("velocity", &Rigidbody::velocity_);
  r.operation("setVelocityZero", [](Rigidbody& b) { b.setVelocity(Vector3(0.0f)); });
}

FURTIF_COMPONENT(Rigidbody)

Rigidbody::~Rigidbody() {
  if (proxy_) {
    if (auto* physics = physicsOf(*this)) physics->removeBody(*this);
  }
}

Vector3 Rigidbody::position() const { return transform().position(); }

void Rigidbody::movePosition(Vector3 position) { transform().setPosition(position); }

void Rigidbody::onEnable() {
  if (auto* physics = physicsOf(*this)) physics->addBody(*this);
}

void Rigidbody::onDisable() {
  if (!proxy_) return;
  if (auto* physics = physicsOf(*this)) physics->removeBody(*this);
}

void Rigidbody::onDestroy() { onDisable(); }

}  // namespace furtif
