// The bot's planner on small floors: each case walks a point player by the planner's intents,
// at the player's speed, against cones drawn as the sight sensor draws them.
#include <gtest/gtest.h>

#include <cmath>

#include "bot/BotPlanner.h"

namespace furtif::bot {
namespace {

constexpr float dt = 1.0f / 60.0f;
constexpr float playerSpeed = 10.0f;

// A grid of `columns` x `rows` half-unit cells from (0, 0), walls where `wall` says.
WalkGrid floorOf(int columns, int rows, bool (*wall)(int c, int r) = nullptr) {
  std::vector<bool> walkable(static_cast<std::size_t>(columns) * rows);
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < columns; ++c) walkable[r * columns + c] = !wall || !wall(c, r);
  return WalkGrid({0.0f, 0.0f}, 0.5f, columns, rows, std::move(walkable));
}

// A 240-degree fan of `radius` around `heading` (degrees, from +x towards +z on the floor).
ConeView coneAt(Point origin, float heading, float radius) {
  std::vector<Point> triangles;
  constexpr int quads = 100;
  const auto at = [&](float degrees, float r) {
    const float a = degrees * 3.14159265f / 180.0f;
    return origin + r * Point{std::cos(a), std::sin(a)};
  };
  for (int q = 0; q < quads; ++q) {
    const float a0 = heading - 120.0f + 240.0f * q / quads;
    const float a1 = heading - 120.0f + 240.0f * (q + 1) / quads;
    triangles.insert(triangles.end(), {at(a0, 0.2f), at(a0, radius), at(a1, radius)});
    triangles.insert(triangles.end(), {at(a0, 0.2f), at(a1, radius), at(a1, 0.2f)});
  }
  return ConeView::fromTriangles(origin, triangles, false);
}

GuardView guardAt(Point position, float heading, float radius) {
  const float a = heading * 3.14159265f / 180.0f;
  return {position, {std::cos(a), std::sin(a)}, coneAt(position, heading, radius)};
}

struct Walk {
  Point me;
  Intent last;
  bool enteredCone = false;
  float seconds = 0.0f;
};

// Steps the planner until it strikes (or the time runs out), noting any step inside a cone.
Walk walkUntilStrike(BotPlanner& planner, WorldView view, float seconds) {
  Walk walk{view.player->position, {}};
  for (; walk.seconds < seconds; walk.seconds += dt) {
    view.player->position = walk.me;
    walk.last = planner.decide(view, dt);
    if (walk.last.aim) break;
    walk.me += walk.last.move * playerSpeed * dt;
    for (const GuardView& g : view.guards) walk.enteredCone |= g.cone && g.cone->contains(walk.me);
  }
  return walk;
}

TEST(BotPlanner, GoesRoundAGuardThatFacesItToStabFromBehind) {
  const WalkGrid grid = floorOf(60, 60);  // 30 x 30
  BotPlanner planner(grid);
  WorldView view;
  view.player = PlayerView{{25.0f, 15.0f}};
  view.guards.push_back(guardAt({15.0f, 15.0f}, 0.0f, 6.0f));  // faces +x: the player stands in front
  const Walk walk = walkUntilStrike(planner, view, 20.0f);
  ASSERT_TRUE(walk.last.aim.has_value()) << "never struck; ended at " << walk.me.x << ", " << walk.me.y;
  EXPECT_EQ(walk.last.weapon, Weapon::Knife);
  EXPECT_FALSE(walk.enteredCone);
  EXPECT_LT(walk.me.x, 15.0f) << "struck from the front";
}

TEST(BotPlanner, WaitsForAConeAcrossTheOnlyWayToTurnAway) {
  // A corridor one unit wide along x (rows 10..11), closed around: the way runs past a patrol.
  const WalkGrid grid = floorOf(60, 24, [](int, int r) { return r < 10 || r > 11; });
  BotPlanner planner(grid);
  WorldView view;
  view.player = PlayerView{{2.0f, 5.5f}};
  GuardView target = guardAt({28.0f, 5.5f}, 0.0f, 3.0f);  // at the corridor's end, facing away
  const GuardView watcher = guardAt({14.0f, 9.0f}, -90.0f, 6.0f);  // looks down across the corridor
  Point me = view.player->position;
  bool enteredWhileWatched = false;
  float waitedUntil = 0.0f;
  for (float t = 0.0f; t < 8.0f; t += dt) {
    const bool watching = t < 3.0f;
    view.guards = {target};
    if (watching) view.guards.push_back(watcher);
    view.player->position = me;
    const Intent intent = planner.decide(view, dt);
    if (intent.aim) break;
    me += intent.move * playerSpeed * dt;
    if (watching) enteredWhileWatched |= watcher.cone->contains(me);
    if (watching) waitedUntil = t;
  }
  EXPECT_FALSE(enteredWhileWatched);
  EXPECT_GT(planner.secondsWaited(), 1.0f);
  EXPECT_GT(me.x, 20.0f) << "did not go on once the cone turned away";
  EXPECT_GT(waitedUntil, 2.9f);
}

TEST(BotPlanner, WalksToTheExitOnceNoGuardIsLeft) {
  const WalkGrid grid = floorOf(40, 40);
  BotPlanner planner(grid);
  WorldView view;
  view.player = PlayerView{{2.0f, 2.0f}};
  view.exit = Point{17.0f, 12.0f};
  Point me = view.player->position;
  for (int frame = 0; frame < 300; ++frame) {
    view.player->position = me;
    me += planner.decide(view, dt).move * playerSpeed * dt;
  }
  EXPECT_LT(glm::length(me - *view.exit), 0.5f);
}

TEST(BotPlanner, StandsWhenAWallLeavesNoWayThrough) {
  const WalkGrid grid = floorOf(40, 40, [](int c, int) { return c == 20; });
  BotPlanner planner(grid);
  WorldView view;
  view.player = PlayerView{{2.0f, 2.0f}};
  view.guards.push_back(guardAt({17.0f, 12.0f}, 0.0f, 4.0f));
  Point me = view.player->position;
  for (int frame = 0; frame < 120; ++frame) {
    view.player->position = me;
    const Intent intent = planner.decide(view, dt);
    me += intent.move * playerSpeed * dt;
  }
  EXPECT_LT(me.x, 10.0f);
}

TEST(BotPlanner, AnswersARedConeThatHoldsThePlayerWithAShot) {
  const WalkGrid grid = floorOf(40, 40);
  BotPlanner planner(grid);
  WorldView view;
  view.player = PlayerView{{10.0f, 10.0f}};
  GuardView guard = guardAt({15.0f, 10.0f}, 180.0f, 8.0f);
  guard.cone->alarmed = true;
  view.guards.push_back(guard);
  const Intent intent = planner.decide(view, dt);
  ASSERT_TRUE(intent.aim.has_value());
  EXPECT_EQ(intent.weapon, Weapon::Pistol);
  EXPECT_FLOAT_EQ(intent.aim->x, 15.0f);
}

}  // namespace
}  // namespace furtif::bot

namespace furtif::bot {
namespace {

TEST(BotPlanner, InTheArenaFiresOnTheRunAcrossAGuardsLineOfFire) {
  const WalkGrid grid = floorOf(60, 60);
  PlannerSettings arena;
  arena.fightOnSight = true;
  BotPlanner planner(grid, arena);
  WorldView view;
  view.player = PlayerView{{15.0f, 15.0f}};
  view.guards.push_back(guardAt({25.0f, 15.0f}, 180.0f, 20.0f));
  const Intent intent = planner.decide(view, dt);
  ASSERT_TRUE(intent.aim.has_value());
  EXPECT_EQ(intent.weapon, Weapon::Pistol);
  EXPECT_GT(glm::length(intent.move), 0.9f);
  EXPECT_LT(std::abs(intent.move.x), 0.1f) << "runs along the line of fire instead of across it";
}

}  // namespace
}  // namespace furtif::bot

namespace furtif::bot {
namespace {

// A wall across x = 10..11 hides the guard; its strike would run on through it.
bool wallBetween(int c, int) { return c >= 20 && c < 22; }

TEST(BotPlanner, InTheArenaStepsOutOfAGuardsLineAheadThroughAWallAndKeepsOutOfItsGatesLine) {
  const WalkGrid grid = floorOf(60, 60, wallBetween);
  PlannerSettings arena;
  arena.fightOnSight = true;
  BotPlanner planner(grid, arena);
  WorldView view;
  view.player = PlayerView{{5.0f, 15.0f}};
  view.guards.push_back(guardAt({25.0f, 15.0f}, 180.0f, 20.0f));
  const Intent seen = planner.decide(view, dt);
  EXPECT_FALSE(seen.aim.has_value()) << "the wall hides it";
  EXPECT_GT(glm::length(seen.move), 0.9f);
  EXPECT_LT(std::abs(seen.move.x), 0.1f) << "across the line, the shortest way out";

  // The guard is gone; the next one through its gate will face the same way.
  view.guards.clear();
  Point me = view.player->position;
  for (int frame = 0; frame < 120; ++frame) {
    view.player->position = me;
    me += planner.decide(view, dt).move * playerSpeed * dt;
  }
  EXPECT_GT(std::abs(me.y - 15.0f), arena.fireLaneWidth) << "out of the gate's opening line";
}

}  // namespace
}  // namespace furtif::bot
