/*
 * Loads the guards' level into a seeded test world and lets tests act on it between frames. A
 * guard is instantiated from the level's template and given its weapon and idle state before its
 * first frame. Moving the player also updates physics, and stateOf reads a component's fields by
 * name, throwing when there is no such field.
 */
#include "tests/ai/GuardWorld.h"

#include <stdexcept>

#include "platform/Physics.h"
#include "platform/Reflection.h"
#include "platform/Transform.h"

namespace furtif::test {

GuardWorld::GuardWorld(std::uint32_t seed) : w(seed) { w->loadSceneFileNow(fixture("scenes/guards.json")); }

NPC_Enemy& GuardWorld::spawn(Vector3 position, float yaw, GuardSetup setup) {
  const GameObject* guardTemplate = w->findTemplate("Guard");
  if (!guardTemplate) throw std::logic_error("guards.json has no Guard template");
  GameObject& guard = w->instantiate(*guardTemplate, position, quaternionFromEuler({0.0f, yaw, 0.0f}));
  NPC_Enemy& enemy = *guard.getComponent<NPC_Enemy>();
  // Written after instantiation but before the next frame, in which the guard starts and applies
  // them.
  enemy.weaponType = setup.weapon;
  enemy.idleState = setup.idle;
  return enemy;
}

GameObject& GuardWorld::player() { return *w->find("Player"); }

void GuardWorld::placePlayerBefore(const NPC_Enemy& guard, float ahead, float aside) {
  const Transform& t = guard.transform();
  placePlayer(t.position() + t.forward() * ahead + t.right() * aside);
}

void GuardWorld::placePlayer(Vector3 position) {
  player().transform().setPosition(position);
  // Passes the new position on to physics at once instead of leaving it to a later step.
  w->service<Physics>().syncTransforms();
}

Json GuardWorld::stateOf(const Component& component, const std::string& name) {
  const FieldInfo* field = component.type().findField(name);
  if (!field) throw std::logic_error(component.type().name() + " has no field " + name);
  Json out;
  field->write(component, out);
  return out;
}

}  // namespace furtif::test
