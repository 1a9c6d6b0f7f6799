// An oriented box: `size` in the object's local units, centred on `center`.
#pragma once

#include "platform/Collider.h"

namespace furtif {

class BoxCollider : public Collider {
 public:
  static void reflect(Reflector<BoxCollider>& r);

  Vector3 size{1.0f};

  ColliderShape shape() const override { return ColliderShape::Box; }
};

}  // namespace furtif
