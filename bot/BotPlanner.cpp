#include "bot/BotPlanner.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace furtif::bot {

namespace {

float distance(Point a, Point b) { return glm::length(a - b); }

Point towards(Point from, Point to) {
  const Point d = to - from;
  const float length = glm::length(d);
  return length > 1e-4f ? d / length : Point{0.0f};
}

// Close behind the target the way is narrow: its own cone gets a thinner margin.
constexpr float targetMargin = 0.3f;

// The guard nearest to `p`, if one stands closer than `within`.
const GuardView* nearestGuard(const WorldView& view, Point p, float within = std::numeric_limits<float>::max()) {
  const GuardView* best = nullptr;
  for (const GuardView& guard : view.guards) {
    if (const float d = distance(p, guard.position); d < within) within = d, best = &guard;
  }
  return best;
}

// A guard walks less than this between two looks: the one nearest where it was is the same.
constexpr float sameGuard = 1.5f;

Intent strike(Point target, float range, float knifeReach) {
  return {Point{0.0f}, target, range <= knifeReach ? Weapon::Knife : Weapon::Pistol};
}

}  // namespace

Intent BotPlanner::decide(const WorldView& view, float deltaSeconds) {
  if (!view.player || view.player->fallen) {
    waiting_ = 0.0f;
    return {};
  }
  const Point me = view.player->position;
  if (settings_.fightOnSight) rememberArrivals(view);
  Intent intent;
  // Where every guard fires on sight (the arena), standing to answer the one whose cone holds
  // the player is falling to the others: the skirmish keeps running and fires as it goes.
  if (settings_.fightOnSight) {
    if (auto away = dodge(view, me)) intent = *away;
    else intent = fireAtNearestInSight(view, me) ? skirmish(view, me) : takeCover(view, me);
  } else if (auto defence = defendAgainst(view, me)) {
    intent = *defence;
  } else if (!view.guards.empty()) {
    intent = huntGuards(view, me, deltaSeconds);
  } else {
    waiting_ = 0.0f;
    if (view.exit) intent = walkTo(me, *view.exit, view);
  }
  intent.move = unstick(me, intent.move, deltaSeconds);
  lastPosition_ = me;
  return intent;
}

// Walking into a wall's corner leaves the player where it was: step aside for a moment, the
// other side next time, as a player would.
Point BotPlanner::unstick(Point me, Point move, float deltaSeconds) {
  constexpr float stuckAfter = 0.3f;
  constexpr float sidestepSeconds = 0.25f;
  if (sidestepFor_ > 0.0f) {
    sidestepFor_ -= deltaSeconds;
    return Point{-move.y, move.x} * static_cast<float>(sidestepSide_) * 0.8f + move * 0.2f;
  }
  const bool trying = glm::length(move) > 0.2f;
  stuckFor_ = trying && distance(me, lastPosition_) < 0.3f * deltaSeconds ? stuckFor_ + deltaSeconds : 0.0f;
  if (stuckFor_ < stuckAfter) return move;
  stuckFor_ = 0.0f;
  sidestepFor_ = sidestepSeconds;
  sidestepSide_ = -sidestepSide_;
  route_.clear();
  return move;
}

// A guard whose red cone holds the player is about to fire: answer it first.
std::optional<Intent> BotPlanner::defendAgainst(const WorldView& view, Point me) const {
  const GuardView* threat = nullptr;
  float nearest = std::numeric_limits<float>::max();
  for (const GuardView& guard : view.guards) {
    if (!guard.cone || !guard.cone->alarmed || !guard.cone->contains(me)) continue;
    if (const float d = distance(me, guard.position); d < nearest) nearest = d, threat = &guard;
  }
  if (!threat) return std::nullopt;
  return strike(threat->position, nearest, settings_.knifeReach);
}

// Guards that attack on sight outshoot a pistol standing still: keep running across their line
// of fire (their shots fly where the player was), back off from one that comes close, and fire
// at the nearest in sight.
Intent BotPlanner::skirmish(const WorldView& view, Point me) {
  constexpr float tooClose = 6.0f;
  constexpr float lookAhead = 1.5f;
  const GuardView& threat = *nearestGuard(view, me);
  const Point toThreat = towards(me, threat.position);
  Point across = Point{-toThreat.y, toThreat.x} * static_cast<float>(strafeSide_);
  if (!grid_.walkable(me + across * lookAhead) || nearExit(view, me + across * lookAhead)) {
    strafeSide_ = -strafeSide_;
    across = -across;
  }
  Intent intent;
  intent.move = across;
  if (distance(me, threat.position) < tooClose) intent.move = glm::normalize(across - toThreat);
  if (auto shot = fireAtNearestInSight(view, me)) intent.aim = shot->aim, intent.weapon = shot->weapon;
  return intent;
}

// Guards strike and fire straight ahead even unseeing, and a knife's sweep runs on through walls
// and props: the band along where a guard faces is no place to stand.
// A gate's newcomer faces the way the first one did and strikes at once: those lines stay.
bool BotPlanner::inLineOfFire(const WorldView& view, Point p) const {
  const auto inLane = [&](const GuardView& guard, float width) {
    const Point offset = p - guard.position;
    const float ahead = glm::dot(offset, guard.forward);
    const float aside = std::abs(offset.x * guard.forward.y - offset.y * guard.forward.x);
    return ahead > -width && aside < width;
  };
  const float width = settings_.fireLaneWidth;
  return std::any_of(view.guards.begin(), view.guards.end(), [&](const GuardView& g) { return inLane(g, width); }) ||
         std::any_of(openings_.begin(), openings_.end(), [&](const GuardView& g) { return inLane(g, width); });
}

// Out of a guard's line of fire by the shortest way across it, firing the while if one is in sight.
std::optional<Intent> BotPlanner::dodge(const WorldView& view, Point me) {
  if (!inLineOfFire(view, me)) return std::nullopt;
  constexpr float step = 1.0f;
  std::optional<Point> best;
  float bestScore = std::numeric_limits<float>::max();
  for (int i = 0; i < 16; ++i) {
    const float angle = static_cast<float>(i) * 0.3926991f;
    const Point direction{std::cos(angle), std::sin(angle)};
    // The first clear point along the direction, as near as can be.
    for (float along = step; along <= 3.0f * settings_.fireLaneWidth; along += step) {
      const Point p = me + direction * along;
      if (!grid_.walkable(p) || nearExit(view, p)) break;
      if (inLineOfFire(view, p)) continue;
      if (along < bestScore) bestScore = along, best = direction;
      break;
    }
  }
  Intent intent;
  if (best) intent.move = *best;
  if (auto shot = fireAtNearestInSight(view, me)) intent.aim = shot->aim, intent.weapon = shot->weapon;
  return intent;
}

// The arena is for staying in: its exit is kept clear of.
bool BotPlanner::nearExit(const WorldView& view, Point p) const {
  constexpr float exitClearance = 3.0f;
  return view.exit && distance(p, *view.exit) < exitClearance;
}

std::optional<Intent> BotPlanner::fireAtNearestInSight(const WorldView& view, Point me) const {
  const GuardView* nearest = nullptr;
  float shortest = settings_.firingRange;
  for (const GuardView& guard : view.guards) {
    const float d = distance(me, guard.position);
    if (d < shortest && grid_.clearLine(me, guard.position)) shortest = d, nearest = &guard;
  }
  if (!nearest) return std::nullopt;
  return strike(nearest->position, shortest, settings_.knifeReach);
}

// A guard seen where none stood a frame ago has just come in: its gate is worth hiding from.
void BotPlanner::rememberArrivals(const WorldView& view) {
  for (const GuardView& guard : view.guards) {
    const auto near = [&](Point p) { return distance(p, guard.position) < 2.0f; };
    if (std::any_of(lastGuards_.begin(), lastGuards_.end(), near)) continue;
    if (std::none_of(arrivals_.begin(), arrivals_.end(), near)) arrivals_.push_back(guard.position), openings_.push_back(guard), cover_.reset();
  }
  lastGuards_.clear();
  for (const GuardView& guard : view.guards) lastGuards_.push_back(guard.position);
}

// Out of the line of every gate: whoever comes round the cover does so close, in the bot's sight.
Intent BotPlanner::takeCover(const WorldView& view, Point me) {
  constexpr float coverReach = 12.0f;
  if (arrivals_.empty()) return {};
  if (!cover_ || ++framesSinceCover_ > 120 || inLineOfFire(view, *cover_)) {
    framesSinceCover_ = 0;
    cover_.reset();
    // A gate sees a place when any line from around it reaches the place: guards step out of it,
    // and their eyes see past a pillar's edge that the floor's cells round off.
    const auto seenFrom = [&](Point gate, Point p) {
      constexpr float around = 0.7f;
      for (Point offset : {Point{0.0f}, Point{around, 0.0f}, Point{-around, 0.0f}, Point{0.0f, around}, Point{0.0f, -around}}) {
        if (grid_.clearLine(p, gate + offset)) return true;
      }
      return false;
    };
    const auto gatesInLine = [&](Point p) {
      return std::count_if(arrivals_.begin(), arrivals_.end(), [&](Point gate) { return seenFrom(gate, p); });
    };
    // Hidden from every gate if the floor allows it, else from as many as it can.
    const auto fewest = gatesInLine(me);
    for (long gates = 0; gates < fewest && !cover_; ++gates) {
      cover_ = grid_.nearestWhere(me, coverReach, [&](Point p) {
        return grid_.connected(me, p) && !nearExit(view, p) && !inLineOfFire(view, p) && gatesInLine(p) <= gates;
      });
    }
    if (!cover_) cover_ = me;
  }
  if (!cover_) return {};
  return walkTo(me, *cover_, view);
}


Intent BotPlanner::huntGuards(const WorldView& view, Point me, float deltaSeconds) {
  const GuardView& nearest = *nearestGuard(view, me);
  const float range = distance(me, nearest.position);
  if (range <= settings_.knifeReach) {
    waiting_ = 0.0f;
    return strike(nearest.position, range, settings_.knifeReach);
  }
  const GuardView* stalked = nearestGuard(view, stalked_, sameGuard);
  if (stalked) stalked_ = stalked->position;
  if (route_.empty() || ++framesSinceRoute_ >= settings_.replanFrames || !stalked || !routeStillClear(view, stalked)) {
    chooseTarget(view, me);
  }
  if (!route_.empty()) {
    waiting_ = 0.0f;
    return follow(me, route_);
  }
  // Every way runs through a cone: wait for one to turn, then force the way and fight.
  waiting_ += deltaSeconds;
  waited_ += deltaSeconds;
  if (waiting_ < settings_.patience) return {};
  const std::vector<Point> path = grid_.route(me, nearest.position, nullptr);
  Intent forced = path.empty() ? Intent{} : follow(me, path);
  if (range < 12.0f && grid_.clearLine(me, nearest.position)) forced.aim = nearest.position, forced.weapon = Weapon::Pistol;
  return forced;
}

// The nearest guard that can be reached from behind without crossing a cone, among the few
// nearest; none when every way is watched.
void BotPlanner::chooseTarget(const WorldView& view, Point me) {
  constexpr std::size_t candidates = 4;
  std::vector<const GuardView*> order;
  for (const GuardView& guard : view.guards) order.push_back(&guard);
  std::stable_sort(order.begin(), order.end(), [&](const GuardView* a, const GuardView* b) {
    return distance(me, a->position) < distance(me, b->position);
  });
  framesSinceRoute_ = 0;
  route_.clear();
  for (std::size_t i = 0; i < std::min(candidates, order.size()) && route_.empty(); ++i) {
    const GuardView& guard = *order[i];
    const Point behind = guard.position - guard.forward * settings_.behindDistance;
    route_ = planRoute(me, grid_.walkable(behind) ? behind : guard.position, view, &guard);
    stalked_ = guard.position;
  }
}


// The next stretch of the planned route stays out of every cone as they are now.
bool BotPlanner::routeStillClear(const WorldView& view, const GuardView* target) const {
  const std::size_t ahead = std::min<std::size_t>(route_.size(), 6);
  for (std::size_t i = 0; i < ahead; ++i) {
    if (inSomeCone(view, route_[i], target, 0.0f)) return false;
    if (target && target->cone && target->cone->contains(route_[i])) return false;
  }
  return true;
}

bool BotPlanner::inSomeCone(const WorldView& view, Point p, const GuardView* ignore, float margin) const {
  for (const GuardView& guard : view.guards) {
    if (&guard == ignore || !guard.cone) continue;
    if (guard.cone->contains(p, margin)) return true;
  }
  return false;
}

std::vector<Point> BotPlanner::planRoute(Point me, Point goal, const WorldView& view, const GuardView* target) const {
  // The target's own cone is kept out of as well: it is approached from behind.
  const auto blocked = [&](Point p) {
    if (inSomeCone(view, p, target, settings_.coneMargin)) return true;
    return target && target->cone && target->cone->contains(p, targetMargin);
  };
  return grid_.route(me, goal, blocked);
}

Intent BotPlanner::walkTo(Point me, Point goal, const WorldView& view) {
  if (route_.empty() || ++framesSinceRoute_ >= settings_.replanFrames || distance(goal, routeGoal_) > 0.5f ||
      !routeStillClear(view, nullptr)) {
    route_ = planRoute(me, goal, view, nullptr);
    routeGoal_ = goal;
    framesSinceRoute_ = 0;
  }
  return route_.empty() ? Intent{} : follow(me, route_);
}

Intent BotPlanner::follow(Point me, const std::vector<Point>& path) const {
  // Head for the first point not yet reached, looking one further to smooth the corners.
  std::size_t next = 0;
  while (next + 1 < path.size() && distance(me, path[next]) < settings_.arrive * 2.0f) ++next;
  if (next + 1 < path.size() && distance(me, path[next + 1]) < WalkGrid::defaultCell * 2.5f) ++next;
  Intent intent;
  intent.move = towards(me, path[next]);
  const float left = distance(me, path.back());
  if (left < settings_.arrive) intent.move = Point{0.0f};
  else if (left < 1.0f) intent.move *= std::max(0.3f, left);
  return intent;
}

}  // namespace furtif::bot
