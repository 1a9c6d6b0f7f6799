// A sphere; its radius is scaled by the largest axis of the object's scale.
#pragma once

#include "platform/Collider.h"

namespace furtif {

class SphereCollider : public Collider {
 public:
  static void reflect(Reflector<SphereCollider>& r);

  float radius = 0.5f;

  ColliderShape shape() const override { return ColliderShape::Sphere; }
};

}  // namespace furtif
