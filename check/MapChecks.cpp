#include "check/MapChecks.h"

#include "platform/GameObject.h"
#include "platform/Transform.h"

namespace furtif::check {

std::vector<Guard> guardsOf(World& world) {
  std::vector<Guard> guards;
  for (GameObject* object : world.findAllWithTag("Enemy")) {
    Component* enemy = componentNamed(*object, "NPC_Enemy");
    const Json idle = enemy ? fieldOf(*enemy, "idleState") : Json();
    guards.push_back({object, enemy, idle.is_number_integer() ? idle.get<int>() : -1});
  }
  return guards;
}

GameObject* playerOf(World& world) {
  const std::vector<GameObject*> players = world.findAllWithTag("Player");
  return players.empty() ? nullptr : players.front();
}

Vector2 groundOf(const GameObject& object) {
  const Vector3 p = object.transform().position();
  return {p.x, p.z};
}

}  // namespace furtif::check
