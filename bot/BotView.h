// What the level bot knows of the world: what a player sees on the screen. The player, the
// guards and the way they face, the view cones drawn this frame with their colour, the exit pad
// once the end section shows, and where each of them is on the screen. Nothing of the game's own
// state is read.
#pragma once

#include <array>
#include <optional>
#include <vector>

#include "platform/Math.h"

namespace furtif {

class World;

namespace bot {

// Ground-plane point (world x, z).
using Point = Vector2;

inline Point ground(Vector3 p) { return {p.x, p.z}; }

// A cone as drawn on the floor, read as how far it reaches in each whole degree of heading
// around its guard (0 where it does not show).
struct ConeView {
  Point origin{0.0f};
  std::array<float, 360> reach{};
  float farthest = 0.0f;  // the largest reach
  bool alarmed = false;  // drawn in the attack colour (a red cone)

  // Fills `reach` from the drawn triangles (three ground points each) seen from `origin`.
  static ConeView fromTriangles(Point origin, const std::vector<Point>& triangles, bool alarmed);
  // Within the drawn cone grown by `margin` (world units, sideways and beyond its far edge).
  bool contains(Point p, float margin = 0.0f) const;
};

struct GuardView {
  Point position{0.0f};
  Point forward{0.0f, 1.0f};  // unit heading on the floor
  std::optional<ConeView> cone;
};

struct PlayerView {
  Point position{0.0f};
  bool fallen = false;  // drawn lying dead
};

struct WorldView {
  std::optional<PlayerView> player;
  std::vector<GuardView> guards;
  std::optional<Point> exit;
  int bodies = 0;  // fallen guards lying on the floor
  bool anyConeAlarmed() const;
};

// Reads the picture of the frame just stepped.
WorldView observe(World& world);

// Where a ground point shows on the screen (pixels, origin lower-left), through the main camera.
std::optional<Vector2> screenPointOf(World& world, Point point);

}  // namespace bot
}  // namespace furtif
