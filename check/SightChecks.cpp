// What the guards see in the level's first frame, as the game itself decides it: each guard's
// sight sensor makes its pass (its cone, its eye height, its ray on its `hitTestMask`, through
// the physics world) and reports a sighting by sending its guard to inspect; each draws its cone
// on the floor, clipped by the walls. The bot reads those cones as a player reads them on the
// screen, and plans on its walk grid around them: the same reading serves here.
#include <set>

#include "bot/BotPlanner.h"
#include "bot/BotView.h"
#include "bot/WalkGrid.h"
#include "check/MapChecks.h"
#include "platform/GameObject.h"

namespace furtif::check {

namespace {

std::string shown(const MapObjectId& id) { return id.place + (id.name.empty() ? "" : " " + id.name); }

bool sawThePlayer(const Guard& guard) {
  const Json state = fieldOf(*guard.enemy, "currentState");
  return state.is_number_integer() && (state.get<int>() == inspecting || state.get<int>() == attacking);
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
// back reachable along floor that no standing post's cone covers; once it is down its cone goes.
// Roaming and patrolling guards' cones move, so they block nothing here.
void checkPostsFromBehind(LoadedMap& map, Faults& faults) {
  World& world = map.world();
  const bot::WorldView view = bot::observe(world);
  if (!view.player) return;
  const std::vector<Guard> guards = guardsOf(world);
  const bot::WalkGrid grid = bot::WalkGrid::fromWorld(world);
  const float behindDistance = bot::PlannerSettings{}.behindDistance;
  std::set<std::size_t> standing;
  for (std::size_t i = 0; i < guards.size() && i < view.guards.size(); ++i) {
    if (guards[i].enemy && guards[i].idleState == idleStatic) standing.insert(i);
  }
  const auto watched = [&](bot::Point p) {
    for (std::size_t i : standing) {
      if (view.guards[i].cone && view.guards[i].cone->contains(p)) return true;
    }
    return false;
  };
  const auto behind = [&](std::size_t i) { return view.guards[i].position - view.guards[i].forward * behindDistance; };
  for (std::size_t i : std::set<std::size_t>(standing)) {
    if (grid.walkable(behind(i))) continue;
    faults.push_back({map.mapObjectOf(*guards[i].object), "nobody can stand behind this post: the floor there is walled or missing"});
    standing.erase(i);
  }
  while (!standing.empty()) {
    std::optional<std::size_t> free;
    for (std::size_t i : standing) {
      const bot::Point back = behind(i);
      if (!watched(back) && !grid.route(view.player->position, back, watched).empty()) {
        free = i;
        break;
      }
    }
    if (!free) break;
    standing.erase(*free);
  }
  for (std::size_t i : standing) {
    faults.push_back({map.mapObjectOf(*guards[i].object),
                      "this post cannot be reached from behind without entering a cone (of the posts still standing)"});
  }
}

}  // namespace furtif::check
