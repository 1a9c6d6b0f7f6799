// The view of the scene camera as OpenGL needs it: the camera looks along its own +z with +y up
// the screen and +x to the right, orthographic. Without a main camera the view is a top-down
// default over the origin so that a scene without one still shows something.
#pragma once

#include "platform/Camera.h"
#include "platform/Math.h"
#include "platform/World.h"

namespace furtif::front {

struct CameraView {
  glm::mat4 viewProjection{1.0f};
  Vector3 position{0.0f};
  Vector3 forward{0.0f, -1.0f, 0.0f};
  Vector3 right{1.0f, 0.0f, 0.0f};
  Vector3 up{0.0f, 0.0f, 1.0f};
  float halfWidth = 10.0f;   // world units
  float halfHeight = 10.0f;
  Color background{0.12f, 0.13f, 0.15f, 1.0f};

  // Depth along the view axis of a world point (larger is farther).
  float depthOf(Vector3 p) const { return glm::dot(p - position, forward); }
};

CameraView viewOf(const Camera* camera, const Screen& screen);
// The camera the front end draws with: the main camera, else the first enabled camera.
const Camera* drawingCamera(World& world);

}  // namespace furtif::front
