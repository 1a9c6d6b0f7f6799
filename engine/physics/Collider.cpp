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

void Collider::onDestroy() { onDisable(); }

void Collider::onDrawGizmos(DebugDraw& draw) {
  physics_detail::WorldShape s = physics_detail::worldShapeOf(*this);
  Color color = isTrigger ? debug_colors::lightBlue : debug_colors::green;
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
      physics_detail::appendWorldTriangles(*this, v, idx);
      for (std::size_t i = 0; i + 2 < idx.size(); i += 3) {
        draw.line(v[idx[i]], v[idx[i + 1]], color);
        draw.line(v[idx[i + 1]], v[idx[i + 2]], color);
        draw.line(v[idx[i + 2]], v[idx[i]], color);
      }
      break;
    }
  }
}

}  // namespace furtif
