/*
 * Keeps a process-wide table from controller name and weapon type to weapon name, filled by
 * addHeldWeapon and searched by heldWeapon.
 */
#include "platform/AnimationControllers.h"

#include <map>
#include <string>

namespace furtif {

namespace {

using HeldWeapons = std::map<std::string, std::map<int, std::string>, std::less<>>;

// Filled by static initialisers of the game's files, read by the renderer: process-wide data.
HeldWeapons& heldWeapons() {
  // Built on first use, so initialisers in other files can call this in whatever order they run.
  static HeldWeapons table;
  return table;
}

}  // namespace

void AnimationControllers::addHeldWeapon(std::string_view controller, int weaponType, std::string_view weapon) {
  HeldWeapons& table = heldWeapons();
  auto it = table.find(controller);
  if (it == table.end()) it = table.emplace(std::string(controller), std::map<int, std::string>{}).first;
  // The first weapon registered for a type stays; a later one is ignored.
  it->second.try_emplace(weaponType, weapon);
}

// The view points into the table, where entries are not erased or replaced; it is empty when
// nothing matches.
std::string_view AnimationControllers::heldWeapon(std::string_view controller, int weaponType) {
  const HeldWeapons& table = heldWeapons();
  const auto byController = table.find(controller);
  if (byController == table.end()) return {};
  const auto byValue = byController->second.find(weaponType);
  return byValue == byController->second.end() ? std::string_view{} : std::string_view(byValue->second);
}

}  // namespace furtif
