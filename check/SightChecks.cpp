// What the guards see once the level has started: in its first frame each guard's sight sensor
// makes its own pass (its cone, its eye height, its ray on its `hitTestMask`, through the physics
// world) and reports a sighting by sending its guard to inspect. For the floor a player would
// cross, GuardSight asks the same question of every point, and the bot's walk grid gives the
// floor and the routes over it.
#include <algorithm>
#include <map>
#include <set>

#include "ai/NPCSensor_Sight.h"
#include "bot/BotPlanner.h"
#include "bot/WalkGrid.h"
#include "check/GuardSight.h"
#include "check/MapChecks.h"
#include "platform/GameObject.h"
#include "platform/Transform.h"

namespace furtif::check {

namespace {

std::string shown(const MapObjectId& id) { return id.place + (id.name.empty() ? "" : " " + id.name); }

bool sawThePlayer(const Guard& guard) {
  const auto* sensor = guard.object->getComponentInChildren<NPCSensor_Sight>();
  return sensor && sensor->sawPlayerThisFrame();
}

}  // namespace

void checkStartUnseen(LoadedMap& map, Faults& faults) {
  const GameObject* player = playerOf(map.world());
  if (!player) return;
  const MapObjectId start = map.mapObjectOf(*player);
  for (const Guard& guard : guardsOf(map.world())) {
    if (!guard.enemy || !sawThePlayer(guard)) continue;
    faults.push_back({map.mapObjectOf(*guard.object),
                      "sees the player's start (" + shown(start) + ") at time 0: it stands in the guard's cone, in clear sight"});
  }
}

// The posts are taken down one by one, as a player with the knife would: some post must have its
// back reachable along floor that no standing post sees; once it is down its eyes are gone.
// Roaming and patrolling guards look elsewhere as they move, so they watch no floor here.
void checkPostsFromBehind(LoadedMap& map, Faults& faults) {
  World& world = map.world();
  const GameObject* player = playerOf(world);
  const std::optional<PlayerBody> body = playerBodyOf(world);
  if (!player || !body) return;
  const std::vector<Guard> guards = guardsOf(world);
  const bot::WalkGrid& grid = map.walkGrid();
  const float behindDistance = bot::PlannerSettings{}.behindDistance;
  std::map<std::size_t, GuardSight> standing;
  for (std::size_t i = 0; i < guards.size(); ++i) {
    if (!guards[i].enemy || guards[i].idleState != NPC_EnemyState::IDLE_STATIC) continue;
    if (std::optional<GuardSight> sight = GuardSight::of(world, guards[i], *body)) standing.emplace(i, std::move(*sight));
  }
  const auto watched = [&](bot::Point p) {
    return std::any_of(standing.begin(), standing.end(), [&](const auto& post) { return post.second.sees(p); });
  };
  const auto behind = [&](std::size_t i) {
    const Vector3 forward = guards[i].object->transform().forward();
    return groundOf(*guards[i].object) - glm::normalize(bot::Point{forward.x, forward.z}) * behindDistance;
  };
  // A post with its back to a wall is never taken from behind, and it keeps watching.
  std::set<std::size_t> walledIn;
  for (const auto& post : standing) {
    if (grid.walkable(behind(post.first))) continue;
    faults.push_back({map.mapObjectOf(*guards[post.first].object),
                      "nobody can stand behind this post: the floor there is walled or missing"});
    walledIn.insert(post.first);
  }
  const bot::Point start = groundOf(*player);
  while (!standing.empty()) {
    const auto free = std::find_if(standing.begin(), standing.end(), [&](const auto& post) {
      if (walledIn.contains(post.first)) return false;
      const bot::Point back = behind(post.first);
      return !watched(back) && !grid.route(start, back, watched).empty();
    });
    if (free == standing.end()) break;
    standing.erase(free);
  }
  for (const auto& post : standing) {
    if (walledIn.contains(post.first)) continue;
    faults.push_back({map.mapObjectOf(*guards[post.first].object),
                      "this post cannot be reached from behind without being seen by a post still standing"});
  }
}

}  // namespace furtif::check
