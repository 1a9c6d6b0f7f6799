// Base of the collider components. A collider takes part in queries and contact events while it
// is enabled on an active object. Without a Rigidbody on its object or a parent it is static
// (walls, floors, trigger volumes); it still follows its object when the object is moved.
#pragma once

#include "platform/Component.h"
#include "platform/Math.h"
#include "platform/Reflection.h"

namespace furtif {

class Rigidbody;

namespace physics_detail {
struct ColliderProxy;
}

enum class ColliderShape { Box, Sphere, Capsule, Mesh };

class Collider : public Component {
 public:
  ~Collider() override;

  // A trigger reports trigger entries instead of contacts and never blocks bodies.
  bool isTrigger = false;
  // Offset of the shape from the object's origin, in the object's local space.
  Vector3 center{0.0f};

  virtual ColliderShape shape() const = 0;
  // The body this collider moves with: on its object or the nearest parent, or null.
  Rigidbody* attachedRigidbody() const;
  // The shape's centre in world space.
  Vector3 worldCenter() const;

  // Registers base fields on a concrete collider's reflector.
  template <class T>
  static void reflectBase(Reflector<T>& r) {
    r.field("isTrigger", &Collider::isTrigger);
    r.field("center", &Collider::center);
  }

 protected:
  void onEnable() override;
  void onDisable() override;
  void onDestroy() override;
  void onDrawGizmos(DebugDraw& draw) override;
  bool hasFrameSteps() const override { return false; }

 private:
  friend struct physics_detail::ColliderProxy;
  friend class BulletPhysics;

  physics_detail::ColliderProxy* proxy_ = nullptr;
};

}  // namespace furtif
