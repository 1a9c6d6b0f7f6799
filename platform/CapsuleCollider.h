// A capsule along one local axis: `height` is the full length including both caps (never less
// than twice the radius), `direction` 0 = x, 1 = y, 2 = z.
#pragma once

#include "platform/Collider.h"

namespace furtif {

class CapsuleCollider : public Collider {
 public:
  static void reflect(Reflector<CapsuleCollider>& r);

  float radius = 0.5f;
  float height = 2.0f;
  int direction = 1;

  ColliderShape shape() const override { return ColliderShape::Capsule; }
};

}  // namespace furtif
