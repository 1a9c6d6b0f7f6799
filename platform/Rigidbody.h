// A body that moves its object and the colliders on it and below it.
//
// Dynamic (the default): moved by the simulation, pushed out of walls; set `freezeRotation` for a
// character whose velocity is set every frame. Kinematic: moved only by its transform (game code
// or a navigation agent); it pushes dynamic bodies and, between two physics steps, is swept so
// that a fast mover (a projectile) cannot pass through a thin wall without a contact.
// Setting a dynamic body's transform teleports it: nothing is swept on the way.
// Contact and trigger events need a body on at least one side.
#pragma once

#include "platform/Component.h"
#include "platform/Math.h"
#include "platform/Reflection.h"

namespace furtif {

namespace physics_detail {
struct BodyProxy;
}

class Rigidbody : public Component {
 public:
  static void reflect(Reflector<Rigidbody>& r);
  ~Rigidbody() override;

  float mass = 1.0f;
  // Linear damping per second, 0 = none.
  float drag = 0.0f;
  bool useGravity = true;
  bool isKinematic = false;
  bool freezeRotation = false;

  // World units per second. Dynamic bodies read it at each physics step and write it back after;
  // a kinematic body keeps what is written.
  Vector3 velocity() const { return velocity_; }
  void setVelocity(Vector3 velocity) { velocity_ = velocity; }
  Vector3 position() const;
  void movePosition(Vector3 position);

 protected:
  void onEnable() override;
  void onDisable() override;
  void onDestroy() override;

 private:
  friend struct physics_detail::BodyProxy;
  friend class BulletPhysics;

  Vector3 velocity_{0.0f};
  physics_detail::BodyProxy* proxy_ = nullptr;
};

}  // namespace furtif
