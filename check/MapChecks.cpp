/*
 * Finds guards and player by tag and flattens positions to the ground for the checks.
 */
#include "check/MapChecks.h"

#include "platform/GameObject.h"
#include "platform/Transform.h"

namespace furtif::check {

std::vector<Guard> guardsOf(World& world) {
  std::vector<Guard> guards;
  for (GameObject* object : world.findAllWithTag("Enemy")) {
    NPC_Enemy* enemy = object->getComponent<NPC_Enemy>();
    // A tagged object without the component stays listed with a null `enemy`, so callers test it
    // first.
    guards.push_back({object, enemy, enemy ? enemy->idleState : NPC_EnemyState::NONE});
  }
  return guards;
}

GameObject* playerOf(World& world) { return world.findWithTag("Player"); }

Vector2 groundOf(const GameObject& object) {
  const Vector3 p = object.transform().position();
  // World z lands in `y`: (3, 1, 7) gives (3, 7).
  return {p.x, p.z};
}

}  // namespace furtif::check
