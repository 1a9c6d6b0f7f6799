// Lines and wire shapes for the front end to draw over the scene: collider outlines, navigation
// paths, components' debug shapes. Headless runs just collect them.
#pragma once

#include <vector>

#include "platform/Math.h"

namespace furtif {

namespace debug_colors {
inline constexpr Color green{0.2f, 0.9f, 0.3f, 1.0f};
inline constexpr Color lightBlue{0.5f, 0.8f, 1.0f, 1.0f};
inline constexpr Color orange{1.0f, 0.6f, 0.1f, 1.0f};
inline constexpr Color yellow{1.0f, 0.92f, 0.016f, 1.0f};
inline constexpr Color cyan{0.0f, 1.0f, 1.0f, 1.0f};
inline constexpr Color red{1.0f, 0.0f, 0.0f, 1.0f};
inline constexpr Color white{1.0f, 1.0f, 1.0f, 1.0f};
}  // namespace debug_colors

class DebugDraw {
 public:
  struct Line {
    Vector3 from;
    Vector3 to;
    Color color;
  };

  void line(Vector3 from, Vector3 to, Color color);
  void ray(Vector3 origin, Vector3 direction, Color color) { line(origin, origin + direction, color); }
  // Three great circles.
  void wireSphere(Vector3 center, float radius, Color color);
  void wireBox(Vector3 center, Quaternion rotation, Vector3 halfExtents, Color color);
  // A capsule between the centres of its two end spheres.
  void wireCapsule(Vector3 a, Vector3 b, float radius, Color color);
  void circle(Vector3 center, Vector3 normal, float radius, Color color);

  const std::vector<Line>& lines() const { return lines_; }
  void clear() { lines_.clear(); }

 private:
  std::vector<Line> lines_;
};

}  // namespace furtif
