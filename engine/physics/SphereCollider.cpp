/*
 * Registers the sphere collider as a component, reflecting its radius after the base.
 */
#include "platform/SphereCollider.h"

namespace furtif {

void SphereCollider::reflect(Reflector<SphereCollider>& r) {
  reflectBase(r);
  r.field("radius", &SphereCollider::radius);
}

FURTIF_COMPONENT(SphereCollider)

}  // namespace furtif
