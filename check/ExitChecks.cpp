// An exit leads to a scene of the build list, and a walk on the level's navigation mesh leads
// from the player's start onto it.
#include <algorithm>
#include <limits>

#include "check/MapChecks.h"
#include "platform/BoxCollider.h"
#include "platform/GameObject.h"
#include "platform/Navigation.h"
#include "platform/Quote.h"
#include "platform/Transform.h"

namespace furtif::check {

namespace {

struct GroundRect {
  Vector2 low{std::numeric_limits<float>::max()};
  Vector2 high{std::numeric_limits<float>::lowest()};
  float distanceTo(Vector2 p) const { return glm::length(glm::max(glm::max(low - p, p - high), Vector2{0.0f})); }
};

// The exit's volume as it lies on the ground; a point when it has no box.
GroundRect volumeOf(const GameObject& exit) {
  GroundRect rect;
  const auto* box = exit.getComponent<BoxCollider>();
  if (!box) {
    rect.low = rect.high = groundOf(exit);
    return rect;
  }
  const Transform& t = exit.transform();
  for (int corner = 0; corner < 8; ++corner) {
    const Vector3 sign{corner & 1 ? 0.5f : -0.5f, corner & 2 ? 0.5f : -0.5f, corner & 4 ? 0.5f : -0.5f};
    const Vector3 p = t.transformPoint(box->center + box->size * sign);
    rect.low = glm::min(rect.low, Vector2{p.x, p.z});
    rect.high = glm::max(rect.high, Vector2{p.x, p.z});
  }
  return rect;
}

Vector3 onGround(Vector2 p) { return {p.x, 0.0f, p.y}; }

}  // namespace

void checkExitScenes(LoadedMap& map, Faults& faults) {
  World& world = map.world();
  for (Component* trigger : componentsNamed(world, "Trigger_LoadScene")) {
    const Json name = fieldOf(*trigger, "sceneName");
    const std::string shown = name.is_string() ? name.get<std::string>() : name.dump();
    if (name.is_string() && world.sceneIndexOf(shown)) continue;
    faults.push_back({map.mapObjectOf(trigger->gameObject()),
                      "the exit leads to scene " + quoteText(shown) + ", which is not in the build list (scenes.json)"});
  }
}

void checkExitReach(LoadedMap& map, Faults& faults) {
  World& world = map.world();
  const GameObject* player = playerOf(world);
  if (!player) return;
  const Navigation& navigation = world.service<Navigation>();
  // The mesh keeps a guard's radius from the walls: an exit counts as reached from that close.
  const float near = navigation.settings().agentRadius;
  for (Component* trigger : componentsNamed(world, "Trigger_LoadScene")) {
    const GameObject& exit = trigger->gameObject();
    const GroundRect volume = volumeOf(exit);
    const std::vector<Vector3> path = navigation.calculatePath(onGround(groundOf(*player)), onGround((volume.low + volume.high) * 0.5f));
    if (!path.empty() && volume.distanceTo({path.back().x, path.back().z}) <= near) continue;
    const MapObjectId start = map.mapObjectOf(*player);
    faults.push_back({map.mapObjectOf(exit), "cannot be reached from the start (" + start.place +
                                                 (start.name.empty() ? "" : " " + start.name) +
                                                 ") on the navigation mesh"});
  }
}

}  // namespace furtif::check
