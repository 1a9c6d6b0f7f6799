/*
 * Converts between screen pixels and world points for an orthographic camera, and finds the
 * world's main camera. Both conversions read the screen's current size and the same half extents,
 * so they agree on how many world units the view spans. Between the two spaces they use
 * coordinates that run from -1 to 1 across the screen. Depth does not scale anything: it is
 * carried along as a distance on the forward axis.
 */
#include "platform/Camera.h"

#include "platform/World.h"

namespace furtif {

void Camera::reflect(Reflector<Camera>& r) {
  r.field("orthographicSize", &Camera::orthographicSize);
  r.field("nearClip", &Camera::nearClip);
  r.field("farClip", &Camera::farClip);
  r.field("background", &Camera::background);
}

Camera* Camera::main(World& world) {
  // Turns down an object whose Camera is missing or disabled. The filter yields only a bool, so
  // the component is fetched again below.
  const auto usable = [](GameObject& object) {
    const auto* camera = object.getComponent<Camera>();
    return camera && camera->enabled();
  };
  GameObject* object = world.findWithTag("MainCamera", usable);
  return object ? object->getComponent<Camera>() : nullptr;
}

namespace {

float aspectOf(const Screen& screen) {
  return screen.height > 0 ? static_cast<float>(screen.width) / static_cast<float>(screen.height) : 1.0f;
}

}  // namespace

float Camera::aspect() const { return aspectOf(world().screen()); }

Vector2 Camera::halfExtentsOf(float orthographicSize, const Screen& screen) {
  const float aspect = aspectOf(screen);
  // orthographicSize is half the shorter side of the view: size 5 gives (8.89, 5) on a 1920x1080
  // screen and (5, 8.89) on 1080x1920.
  if (aspect < 1.0f && aspect > 0.0f) return {orthographicSize, orthographicSize / aspect};
  return {orthographicSize * aspect, orthographicSize};
}

Vector2 Camera::halfExtents() const { return halfExtentsOf(orthographicSize, world().screen()); }

Vector3 Camera::screenToWorldPoint(Vector3 screenPoint) const {
  const Screen& screen = world().screen();
  const Vector2 half = halfExtents();
  const float halfWidth = half.x;
  const float halfHeight = half.y;
  // Pixel 0 becomes -1 and pixel `width` becomes 1; a screen without width falls back to 0, the
  // centre of the view.
  const float nx = screen.width > 0 ? screenPoint.x / static_cast<float>(screen.width) * 2.0f - 1.0f : 0.0f;
  const float ny = screen.height > 0 ? screenPoint.y / static_cast<float>(screen.height) * 2.0f - 1.0f : 0.0f;
  const Transform& t = transform();
  return t.position() + t.right() * (nx * halfWidth) + t.up() * (ny * halfHeight) + t.forward() * screenPoint.z;
}

Vector3 Camera::worldToScreenPoint(Vector3 worldPoint) const {
  const Screen& screen = world().screen();
  const Transform& t = transform();
  const Vector3 offset = worldPoint - t.position();
  const Vector2 half = halfExtents();
  const float halfWidth = half.x;
  const float halfHeight = half.y;
  // Undoes screenToWorldPoint, which holds as long as right, up and forward are perpendicular unit
  // vectors.
  const float nx = halfWidth > 0.0f ? glm::dot(offset, t.right()) / halfWidth : 0.0f;
  const float ny = halfHeight > 0.0f ? glm::dot(offset, t.up()) / halfHeight : 0.0f;
  return {(nx + 1.0f) * 0.5f * static_cast<float>(screen.width), (ny + 1.0f) * 0.5f * static_cast<float>(screen.height),
          glm::dot(offset, t.forward())};
}

FURTIF_COMPONENT(Camera)

}  // namespace furtif
