// Builders for small physics worlds made in code.
#pragma once

#include <string>
#include <vector>

#include "platform/BoxCollider.h"
#include "platform/CapsuleCollider.h"
#include "platform/GameObject.h"
#include "platform/Physics.h"
#include "platform/Rigidbody.h"
#include "platform/SphereCollider.h"
#include "platform/World.h"

namespace furtif::test {

// Builds the parts of a physics test world in code. Each collider builder creates a named object,
// sets its layer and position, adds one collider and returns that collider, so a caller can go on
// to set other fields on it, such as a capsule's centre, or reach its object to give it a body.
// The remaining helpers turn colliders into names, so that a failed comparison prints readable
// text and not addresses.
inline BoxCollider& addBox(World& world, const std::string& name, Vector3 position, Vector3 size, int layer = 0,
                           Transform* parent = nullptr) {
  GameObject& object = world.createObject(name, parent);
  object.setLayer(layer);
  object.transform().setPosition(position);
  auto& box = object.addComponent<BoxCollider>();
  box.size = size;
  return box;
}

inline SphereCollider& addSphere(World& world, const std::string& name, Vector3 position, float radius,
                                 int layer = 0) {
  GameObject& object = world.createObject(name);
  object.setLayer(layer);
  object.transform().setPosition(position);
  auto& sphere = object.addComponent<SphereCollider>();
  sphere.radius = radius;
  return sphere;
}

inline CapsuleCollider& addCapsule(World& world, const std::string& name, Vector3 position, float radius,
                                   float height, int layer = 0) {
  GameObject& object = world.createObject(name);
  object.setLayer(layer);
  object.transform().setPosition(position);
  auto& capsule = object.addComponent<CapsuleCollider>();
  capsule.radius = radius;
  capsule.height = height;
  return capsule;
}

// Adds a body to an object that already exists. With gravity off and rotation frozen, it neither
// falls nor turns while the world steps.
inline Rigidbody& addBody(GameObject& object, bool kinematic) {
  auto& body = object.addComponent<Rigidbody>();
  body.isKinematic = kinematic;
  body.useGravity = false;
  body.freezeRotation = true;
  return body;
}

// A null collider gives "none", so a query that hit nothing can be compared as text too.
inline std::string nameOf(const Collider* collider) { return collider ? collider->gameObject().name() : "none"; }

}  // namespace furtif::test

namespace furtif::test {

// Keeps the order and any duplicates of the list, so the result can be checked against an ordered
// query.
inline std::vector<std::string> namesOf(const std::vector<Collider*>& colliders) {
  std::vector<std::string> names;
  for (const Collider* c : colliders) names.push_back(nameOf(c));
  return names;
}

}  // namespace furtif::test
