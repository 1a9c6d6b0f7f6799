// An orthographic camera looking along its object's +z, its +y up the screen. The first enabled
// camera tagged "MainCamera" is the main camera.
#pragma once

#include "platform/Component.h"
#include "platform/Math.h"
#include "platform/Reflection.h"

namespace furtif {

class Camera : public Component {
 public:
  static void reflect(Reflector<Camera>& r);

  // Half the visible height, in world units.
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
};

}  // namespace furtif
