/*
 * Finds the objects behind a hit or collision record, giving null where the record holds none.
 */
#include "platform/Collider.h"
#include "platform/GameObject.h"
#include "platform/Physics.h"
#include "platform/Rigidbody.h"

namespace furtif {

GameObject* RaycastHit::gameObject() const { return collider ? &collider->gameObject() : nullptr; }

GameObject* RaycastHit::hitObject() const {
  // The body's object takes precedence; the collider's own is the fallback without a rigidbody.
  if (rigidbody) return &rigidbody->gameObject();
  return gameObject();
}

Transform* RaycastHit::transform() const {
  GameObject* object = hitObject();
  return object ? &object->transform() : nullptr;
}

Transform* Collision::transform() const { return gameObject ? &gameObject->transform() : nullptr; }

}  // namespace furtif
