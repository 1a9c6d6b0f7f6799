// Value types of the engine: y up, ground plane x-z, forward +z, right +x; angles in degrees.
#pragma once

#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

namespace furtif {

using Vector2 = glm::vec2;
using Vector3 = glm::vec3;
using Vector4 = glm::vec4;
using Quaternion = glm::quat;

// Linear RGBA, each channel in [0, 1].
using Color = glm::vec4;

namespace axis {
inline constexpr Vector3 right{1.0f, 0.0f, 0.0f};
inline constexpr Vector3 up{0.0f, 1.0f, 0.0f};
inline constexpr Vector3 forward{0.0f, 0.0f, 1.0f};
}  // namespace axis

// Rotation from Euler angles in degrees, applied z first, then x, then y.
Quaternion quaternionFromEuler(Vector3 eulerDegrees);

// Euler angles in degrees, each in [0, 360), that quaternionFromEuler turns back into `rotation`.
Vector3 eulerFromQuaternion(Quaternion rotation);

// Rotation whose forward is `forward` and whose up is as close to `up` as possible.
// A zero `forward` gives the identity.
Quaternion lookRotation(Vector3 forward, Vector3 up = axis::up);

// Unsigned angle between two vectors in degrees, 0..180; 0 when either is (nearly) zero.
float angleBetween(Vector3 from, Vector3 to);

// The length of (a, b), the same on every build: the square root of the sum of the squares in
// double, rounded once to float, as glibc's hypotf gives it. The browser's C library rounds the
// sum to float first, and its std::hypot can be a bit off.
float hypotenuse(float a, float b);

}  // namespace furtif
