#include "platform/Math.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace furtif {

namespace {

float wrapDegrees(float degrees) {
  float wrapped = std::fmod(degrees, 360.0f);
  if (wrapped < 0.0f) wrapped += 360.0f;
  // fmod can hand back 360 for tiny negative inputs.
  if (wrapped >= 360.0f) wrapped -= 360.0f;
  return wrapped + 0.0f;  // no -0 in dumps
}

}  // namespace

Quaternion quaternionFromEuler(Vector3 eulerDegrees) {
  const Vector3 r = glm::radians(eulerDegrees);
  const Quaternion qx = glm::angleAxis(r.x, axis::right);
  const Quaternion qy = glm::angleAxis(r.y, axis::up);
  const Quaternion qz = glm::angleAxis(r.z, axis::forward);
  return qy * qx * qz;
}

Vector3 eulerFromQuaternion(Quaternion rotation) {
  const glm::mat3 m = glm::mat3_cast(glm::normalize(rotation));
  const Vector3 right = m[0];
  const Vector3 up = m[1];
  const Vector3 fwd = m[2];
  const float sinX = glm::clamp(-fwd.y, -1.0f, 1.0f);
  float x = std::asin(sinX);
  float y = 0.0f;
  float z = 0.0f;
  if (std::abs(sinX) < 0.99999f) {
    y = std::atan2(fwd.x, fwd.z);
    z = std::atan2(right.y, up.y);
  } else {
    // Looking straight up or down: the y and z turns are the same axis; keep it all in y.
    y = std::atan2(-right.z, right.x);
  }
  return {wrapDegrees(glm::degrees(x)), wrapDegrees(glm::degrees(y)), wrapDegrees(glm::degrees(z))};
}

Quaternion lookRotation(Vector3 forward, Vector3 up) {
  const float length = glm::length(forward);
  if (length < 1e-6f) return Quaternion(1.0f, 0.0f, 0.0f, 0.0f);
  const Vector3 f = forward / length;
  Vector3 r = glm::cross(up, f);
  if (glm::length(r) < 1e-6f) {
    // Up and forward are parallel: pick any right that is perpendicular.
    r = glm::cross(std::abs(f.y) < 0.9f ? axis::up : axis::right, f);
  }
  r = glm::normalize(r);
  const Vector3 u = glm::cross(f, r);
  glm::mat3 basis(r, u, f);
  return glm::normalize(glm::quat_cast(basis));
}

float angleBetween(Vector3 from, Vector3 to) {
  // In double: a player exactly on the edge of a field of view must land on the edge, not a
  // rounding step inside it.
  const double fx = from.x, fy = from.y, fz = from.z, tx = to.x, ty = to.y, tz = to.z;
  const double lengths = std::sqrt((fx * fx + fy * fy + fz * fz) * (tx * tx + ty * ty + tz * tz));
  if (!(lengths > 1e-15)) return 0.0f;
  const double cosine = std::clamp((fx * tx + fy * ty + fz * tz) / lengths, -1.0, 1.0);
  return static_cast<float>(std::acos(cosine) * (180.0 / 3.14159265358979323846));
}

float hypotenuse(float a, float b) {
  if (std::isinf(a) || std::isinf(b)) return std::numeric_limits<float>::infinity();
  // Each square is exact in double; glibc's hypotf gives these bits (docs/web.md, measured on
  // 2e8 pairs).
  return static_cast<float>(std::sqrt(static_cast<double>(a) * a + static_cast<double>(b) * b));
}

}  // namespace furtif
