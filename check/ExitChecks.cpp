// An exit leads to a scene of the build list, and a walk leads from the player's start onto it
// over the floor as the bot plans on it (bot/WalkGrid: the navigation mesh, widened where the
// floor is clear by a player's width rather than a guard's).
#include <algorithm>

#include "bot/WalkGrid.h"
#include "check/MapChecks.h"
#include "levels/Trigger_LoadScene.h"
#include "platform/BoxCollider.h"
#include "platform/GameObject.h"
#include "platform/Quote.h"

namespace furtif::check {

namespace {

// The exit's volume as it lies on the ground; a point when it has no box.
bot::GroundRect volumeOf(const GameObject& exit) {
  if (const auto* box = exit.getComponent<BoxCollider>()) return bot::boundsOf(*box).onGround();
  return {groundOf(exit), groundOf(exit)};
}

std::vector<Trigger_LoadScene*> exitsOf(World& world) {
  std::vector<Trigger_LoadScene*> exits;
  for (GameObject* object : world.objects()) {
    if (auto* trigger = object->getComponent<Trigger_LoadScene>()) exits.push_back(trigger);
  }
  return exits;
}

}  // namespace

void checkExitScenes(LoadedMap& map, Faults& faults) {
  World& world = map.world();
  for (const Trigger_LoadScene* trigger : exitsOf(world)) {
    if (world.sceneIndexOf(trigger->sceneName)) continue;
    faults.push_back({map.mapObjectOf(trigger->gameObject()), "the exit leads to scene " + quoteText(trigger->sceneName) +
                                                                  ", which is not in the build list (scenes.json)"});
  }
}

void checkExitReach(LoadedMap& map, Faults& faults) {
  World& world = map.world();
  const GameObject* player = playerOf(world);
  const std::vector<Trigger_LoadScene*> exits = exitsOf(world);
  if (!player || exits.empty()) return;
  const bot::WalkGrid& grid = map.walkGrid();
  const Vector2 start = groundOf(*player);
  for (const Trigger_LoadScene* trigger : exits) {
    const GameObject& exit = trigger->gameObject();
    const bot::GroundRect volume = volumeOf(exit);
    const auto reached = grid.nearestWhere((volume.low + volume.high) * 0.5f, glm::length(volume.high - volume.low) * 0.5f + 0.5f,
                                           [&](bot::Point p) { return volume.distanceTo(p) == 0.0f && grid.connected(start, p); });
    if (reached) continue;
    const MapObjectId from = map.mapObjectOf(*player);
    faults.push_back({map.mapObjectOf(exit), "cannot be reached from the start (" + from.place +
                                                 (from.name.empty() ? "" : " " + from.name) + ") on the floor"});
  }
}

}  // namespace furtif::check
