#include "front/CameraView.h"

#include <algorithm>

namespace furtif::front {

CameraView viewOf(const Camera* camera, const Screen& screen) {
  CameraView view;
  float nearClip = 0.3f;
  float farClip = 1000.0f;
  float size = 10.0f;
  if (camera) {
    const Transform& t = camera->transform();
    view.position = t.position();
    view.forward = t.forward();
    view.right = t.right();
    view.up = t.up();
    nearClip = camera->nearClip;
    farClip = camera->farClip;
    size = camera->orthographicSize;
    view.background = camera->background;
  } else {
    view.position = {0.0f, 50.0f, 0.0f};
  }
  if (!(farClip > nearClip)) farClip = nearClip + 1.0f;
  if (!(size > 0.0f)) size = 1.0f;
  const Vector2 half = Camera::halfExtentsOf(size, screen);
  view.halfWidth = half.x;
  view.halfHeight = half.y;
  // Rows map a world offset onto the camera's axes, then onto clip space: x right, y up and
  // depth growing along the view axis (OpenGL's clip space is left-handed, as this frame is).
  const float depthScale = 2.0f / (farClip - nearClip);
  glm::mat4 m(0.0f);
  for (int column = 0; column < 3; ++column) {
    m[column][0] = view.right[column] / view.halfWidth;
    m[column][1] = view.up[column] / view.halfHeight;
    m[column][2] = view.forward[column] * depthScale;
  }
  m[3][0] = -glm::dot(view.right, view.position) / view.halfWidth;
  m[3][1] = -glm::dot(view.up, view.position) / view.halfHeight;
  m[3][2] = -glm::dot(view.forward, view.position) * depthScale - nearClip * depthScale - 1.0f;
  m[3][3] = 1.0f;
  view.viewProjection = m;
  return view;
}

const Camera* drawingCamera(World& world) {
  if (const Camera* main = Camera::main(world)) return main;
  for (GameObject* object : world.objects()) {
    if (!object->activeInHierarchy()) continue;
    if (auto* camera = object->getComponent<Camera>(); camera && camera->enabled()) return camera;
  }
  return nullptr;
}

}  // namespace furtif::front
