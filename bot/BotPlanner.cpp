#include "bot/BotPlanner.h"

#include <algorithm>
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
  if (auto defence = defendAgainst(view, me)) {
    intent = *defence;
  } else if (auto shot = settings_.fightOnSight ? fireAtNearestInSight(view, me) : std::nullopt) {
    intent = *shot;
  } else if (settings_.fightOnSight) {
    intent = takeCover(view, me);
  } else if (!view.guards.empty()) {
    intent = huntGuards(view, me, deltaSeconds);
  } else {
    waiting_ = 0.0f;
    if (view.exit) intent = walkTo(me, *view.exit, view, nullptr);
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
    if (std::none_of(arrivals_.begin(), arrivals_.end(), near)) arrivals_.push_back(guard.position), cover_.reset();
  }
  lastGuards_.clear();
  for (const GuardView& guard : view.guards) lastGuards_.push_back(guard.position);
}

// Out of the line of every gate: whoever comes round the cover does so close, in the bot's sight.
Intent BotPlanner::takeCover(const WorldView& view, Point me) {
  constexpr float coverReach = 12.0f;
  if (arrivals_.empty()) return {};
  if (!cover_ || ++framesSinceCover_ > 120) {
    framesSinceCover_ = 0;
    cover_.reset();
    const auto gatesInLine = [&](Point p) {
      return std::count_if(arrivals_.begin(), arrivals_.end(), [&](Point gate) { return grid_.clearLine(p, gate); });
    };
    // Hidden from every gate if the floor allows it, else from as many as it can.
    const auto fewest = gatesInLine(me);
    for (long gates = 0; gates < fewest && !cover_; ++gates) {
      cover_ = grid_.nearestWhere(me, coverReach, [&](Point p) { return grid_.connected(me, p) && gatesInLine(p) <= gates; });
    }
    if (!cover_) cover_ = me;
  }
  if (!cover_) return {};
  return walkTo(me, *cover_, view, nullptr);
}

const GuardView* BotPlanner::nextTarget(const WorldView& view, Point me) const {
  const GuardView* best = nullptr;
  float shortest = std::numeric_limits<float>::max();
  for (const GuardView& guard : view.guards) {
    if (const float d = distance(me, guard.position); d < shortest) shortest = d, best = &guard;
  }
  return best;
}

Intent BotPlanner::huntGuards(const WorldView& view, Point me, float deltaSeconds) {
  const GuardView& target = *nextTarget(view, me);
  const float range = distance(me, target.position);
  if (range <= settings_.knifeReach) {
    waiting_ = 0.0f;
    return strike(target.position, range, settings_.knifeReach);
  }
  const Point behind = target.position - target.forward * settings_.behindDistance;
  const Point goal = grid_.walkable(behind) ? behind : target.position;
  Intent intent = walkTo(me, goal, view, &target);
  if (glm::length(intent.move) > 0.0f) {
    waiting_ = 0.0f;
    return intent;
  }
  // Every way runs through a cone: wait for it to turn, then force the way and fight.
  waiting_ += deltaSeconds;
  waited_ += deltaSeconds;
  if (waiting_ < settings_.patience) return {};
  const std::vector<Point> path = grid_.route(me, target.position, nullptr);
  Intent forced;
  forced.move = path.empty() ? towards(me, target.position) : towards(me, path.front());
  if (range < 12.0f) forced.aim = target.position, forced.weapon = Weapon::Pistol;
  return forced;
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

Intent BotPlanner::walkTo(Point me, Point goal, const WorldView& view, const GuardView* target) {
  // The target's own cone is kept out of as well: it is approached from behind.
  const auto blocked = [&](Point p) {
    if (inSomeCone(view, p, target, settings_.coneMargin)) return true;
    return target && target->cone && target->cone->contains(p, targetMargin);
  };
  ++framesSinceRoute_;
  if (route_.empty() || framesSinceRoute_ >= settings_.replanFrames || distance(goal, routeGoal_) > 0.5f ||
      !routeStillClear(view, target)) {
    route_ = grid_.route(me, goal, blocked);
    routeGoal_ = goal;
    framesSinceRoute_ = 0;
  }
  const std::vector<Point>& path = route_;
  if (path.empty()) return {};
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
