// An orthographic camera looking along its object's +z, its +y up the screen. The first enabled
// camera tagged "MainCamera" is the main camera.
#pragma once

#include "platform/Component.h"
#include "platform/Math.h"
#include "platform/Reflection.h"
#include "platform/Screen.h"

namespace furtif {

class Camera : public Component {
 public:
  static void reflect(Reflector<Camera>& r);

  // Half the visible extent across the screen's shorter side, in world units: half the height
  // on a landscape screen, half the width on a portrait one (a phone held upright sees the
  // same breadth of the level, and more of it lengthwise).
  float orthographicSize = 10.0f;
  float nearClip = 0.3f;
  float farClip = 1000.0f;
  Color background{0.12f, 0.13f, 0.15f, 1.0f};

  static Camera* main(World& world);

  // Screen pixels (origin lower-left) to world space: x, y on screen; z is the distance in front
  // of the camera along its view axis.
  Vector3 screenToWorldPoint(Vector3 screenPoint) const;
  Vector3 worldToScreenPoint(Vector3 worldPoint) const;
  float aspect() const;
  // Half the visible width and height in world units on this world's screen.
  Vector2 halfExtents() const;
  // The same for any orthographic size and screen (the renderer's view without a camera).
  static Vector2 halfExtentsOf(float orthographicSize, const Screen& screen);
};

}  // namespace furtif
