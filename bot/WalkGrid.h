// The floor as the bot plans on it: square cells of the navigation mesh's walkable area, and
// shortest routes between them around cells it wants to keep out of (the guards' cones).
#pragma once

#include <functional>
#include <limits>
#include <vector>

#include "bot/BotView.h"

namespace furtif {

class BoxCollider;
class Navigation;
class World;

namespace bot {

// Height below which a collider's top is floor, and above which it stands in a walking body's way.
inline constexpr float floorTop = 0.3f;

// A rectangle of the ground plane; empty until something widens it.
struct GroundRect {
  Point low{std::numeric_limits<float>::max()};
  Point high{std::numeric_limits<float>::lowest()};
  float distanceTo(Point p) const { return glm::length(glm::max(glm::max(low - p, p - high), Point{0.0f})); }
  bool contains(Point p) const { return distanceTo(p) == 0.0f; }
};

// The world box around a box collider as its object's transform places it.
struct BoxBounds {
  Vector3 low{std::numeric_limits<float>::max()};
  Vector3 high{std::numeric_limits<float>::lowest()};
  GroundRect onGround() const { return {ground(low), ground(high)}; }
};
BoxBounds boundsOf(const BoxCollider& box);

class WalkGrid {
 public:
  static constexpr float defaultCell = 0.5f;

  // Over the navigation mesh's extent, cells the mesh reaches into, and cells over the floor
  // clear of every wall and prop by `clearance`: the mesh keeps a guard's width from walls, so a
  // door a player slips through may be closed on it.
  static WalkGrid fromWorld(World& world, float clearance = 0.24f, float cell = defaultCell);
  // A grid of `columns` x `rows` cells from `origin` (ground x, z of the first cell's corner).
  WalkGrid(Point origin, float cell, int columns, int rows, std::vector<bool> walkable);
  WalkGrid() = default;

  bool empty() const { return columns_ == 0 || rows_ == 0; }
  bool walkable(Point p) const;
  // Whether a walk leads from `a` to `b` (both on walkable cells).
  bool connected(Point a, Point b) const;

  // Cell centres from `from` to `to`, `to` last; empty when no route avoids `blocked` (cells
  // where `blocked` holds cost nothing to leave, so a route out of a cone is always found).
  std::vector<Point> route(Point from, Point to, const std::function<bool(Point)>& blocked) const;
  // Whether the straight line from `a` to `b` runs over walkable floor only: nothing stands
  // between them (walls are off the floor).
  bool clearLine(Point a, Point b) const;
  // The walkable cell centre nearest to `p` within `reach` for which `wanted` holds, if any.
  std::optional<Point> nearestWhere(Point p, float reach, const std::function<bool(Point)>& wanted) const;
  // The walkable cell centre nearest to `p` within `reach`, if any.
  std::optional<Point> nearestWalkable(Point p, float reach) const;

 private:
  int indexOf(Point p) const;  // -1 outside
  Point centreOf(int index) const;
  Point origin_{0.0f};
  float cell_ = defaultCell;
  int columns_ = 0;
  int rows_ = 0;
  std::vector<bool> walkable_;
  std::vector<int> region_;  // cells joined by walks share a number; -1 off the floor
};

}  // namespace bot
}  // namespace furtif
