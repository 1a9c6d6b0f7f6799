/*
 * Registers the capsule's radius, height and direction by name, after calling reflectBase for what
 * the base adds.
 */
#include "platform/CapsuleCollider.h"

namespace furtif {

void CapsuleCollider::reflect(Reflector<CapsuleCollider>& r) {
  reflectBase(r);
  r.field("radius", &CapsuleCollider::radius);
  r.field("height", &CapsuleCollider::height);
  r.field("direction", &CapsuleCollider::direction);
}

FURTIF_COMPONENT(CapsuleCollider)

}  // namespace furtif
