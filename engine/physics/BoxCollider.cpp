/*
 * Reflects a box collider's shared fields, then its size.
 */
#include "platform/BoxCollider.h"

namespace furtif {

void BoxCollider::reflect(Reflector<BoxCollider>& r) {
  reflectBase(r);
  r.field("size", &BoxCollider::size);
}

FURTIF_COMPONENT(BoxCollider)

}  // namespace furtif
