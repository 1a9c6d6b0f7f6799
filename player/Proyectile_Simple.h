// A shot of either side: flies straight along its forward axis a fixed distance per frame (not
// per second), hurts the kind of target it was made for on contact and flies on, and is removed
// by anything tagged "Finish" or after `lifeTime` seconds.
//
// Templates give it a kinematic body and a trigger collider: the shot reports contacts without
// pushing what it touches.
#pragma once

#include <utility>

#include "platform/Component.h"
#include "platform/Reflection.h"

namespace furtif {

class GameObject;

class Proyectile_Simple : public Component {
 public:
  enum class CollisionTarget : int { PLAYER = 0, ENEMIES = 1 };

  static void reflect(Reflector<Proyectile_Simple>& r);

  CollisionTarget collisionTarget = CollisionTarget::PLAYER;
  // Seconds from start until the shot removes itself.
  float lifeTime = 3.0f;
  // World units per frame.
  float speed = 1.5f;

  void DestroyProyectile();

 protected:
  void start() override;
  void update() override;
  void onCollisionEnter(const Collision& collision) override;
  void onTriggerEnter(Collider& other) override;

 private:
  void hit(GameObject& other);
};

constexpr std::pair<int, int> enumRange(Proyectile_Simple::CollisionTarget) { return {0, 1}; }

}  // namespace furtif
