// The bot's decisions, frame by frame, from what it sees: which guard to take down next, how to
// reach it from outside every cone (waiting while a cone sweeps the way), when to stab from
// behind, when it must shoot instead, and the walk to the exit once the last guard is down.
#pragma once

#include <optional>

#include "bot/BotView.h"
#include "bot/WalkGrid.h"

namespace furtif::bot {

enum class Weapon { Keep, Knife, Pistol };

// What the bot's hands do this frame.
struct Intent {
  Point move{0.0f};          // ground direction to walk (zero: stand), length at most 1
  std::optional<Point> aim;  // ground point under the aiming finger; it fires while held
  Weapon weapon = Weapon::Keep;
};

struct PlannerSettings {
  float knifeReach = 1.6f;       // stab from this close (the knife's hit test reaches 2)
  float behindDistance = 1.2f;   // where to stand behind a guard
  float coneMargin = 0.8f;       // keep this far outside a cone's edge when routing
  float patience = 6.0f;         // seconds of waiting before forcing the way with the pistol
  float arrive = 0.35f;          // a route point counts as reached this close
  int replanFrames = 12;         // a clear route is planned afresh this often
  bool fightOnSight = false;     // shoot every guard in sight (the arena, where all attack)
  float firingRange = 20.0f;     // the pistol is fired at guards this close
  float fireLaneWidth = 3.0f;    // how far off a guard's line ahead is out of its strike (the arena)
};

class BotPlanner {
 public:
  explicit BotPlanner(const WalkGrid& grid, PlannerSettings settings = {}) : grid_(grid), settings_(settings) {}

  Intent decide(const WorldView& view, float deltaSeconds);

  // For the report: seconds spent waiting for a way out of sight.
  float secondsWaited() const { return waited_; }

 private:
  Intent huntGuards(const WorldView& view, Point me, float deltaSeconds);
  void chooseTarget(const WorldView& view, Point me);
  std::vector<Point> planRoute(Point me, Point goal, const WorldView& view, const GuardView* target) const;
  Intent walkTo(Point me, Point goal, const WorldView& view);
  Intent follow(Point me, const std::vector<Point>& path) const;
  std::optional<Intent> defendAgainst(const WorldView& view, Point me) const;
  std::optional<Intent> fireAtNearestInSight(const WorldView& view, Point me) const;
  void rememberArrivals(const WorldView& view);
  Intent takeCover(const WorldView& view, Point me);
  Intent skirmish(const WorldView& view, Point me);
  bool inLineOfFire(const WorldView& view, Point p) const;
  std::optional<Intent> dodge(const WorldView& view, Point me);
  bool nearExit(const WorldView& view, Point p) const;
  bool inSomeCone(const WorldView& view, Point p, const GuardView* ignore, float margin) const;

  bool routeStillClear(const WorldView& view, const GuardView* target) const;
  Point unstick(Point me, Point move, float deltaSeconds);

  const WalkGrid& grid_;
  PlannerSettings settings_;
  std::vector<Point> route_;
  Point routeGoal_{0.0f};
  Point stalked_{0.0f};  // where the guard being approached was last seen
  int framesSinceRoute_ = 0;
  Point lastPosition_{0.0f};
  float stuckFor_ = 0.0f;
  float sidestepFor_ = 0.0f;
  int sidestepSide_ = 1;
  // Where guards were first seen (the arena's gates), and the hiding place from them.
  std::vector<Point> arrivals_;
  std::vector<GuardView> openings_;  // the first guard of each gate as it came in
  std::vector<Point> lastGuards_;
  std::optional<Point> cover_;
  int framesSinceCover_ = 0;
  int strafeSide_ = 1;
  float waiting_ = 0.0f;
  float waited_ = 0.0f;
};

}  // namespace furtif::bot
