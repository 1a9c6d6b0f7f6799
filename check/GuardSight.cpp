/*
 * Answers whether a guard would see the player at a ground point. The sensor's pose, eye height
 * and mask are read once when the object is made, and answers are remembered, so it holds for a
 * world that stays still between calls. The cheap distance and angle tests come before the ray.
 */
#include "check/GuardSight.h"

#include <cmath>

#include "ai/NPCSensor_Sight.h"
#include "platform/CapsuleCollider.h"
#include "platform/GameObject.h"
#include "platform/Physics.h"
#include "platform/Transform.h"

namespace furtif::check {

namespace {

// Cell centres are looked up by their position to a hundredth of a unit.
long long keyOf(Vector2 p) {
  // x fills the upper 32 bits and y the lower. The mask stops a negative y, such as -0.75 stored
  // as -75, from spreading its sign bits over x.
  return (static_cast<long long>(std::lround(p.x * 100.0f)) << 32) ^ static_cast<long long>(std::lround(p.y * 100.0f) & 0xffffffff);
}

}  // namespace

std::optional<PlayerBody> playerBodyOf(World& world) {
  GameObject* player = playerOf(world);
  if (!player) return std::nullopt;
  const auto* capsule = player->getComponent<CapsuleCollider>();
  // Without a capsule the radius is 0, and rays then run to the body's centre.
  return PlayerBody{player->transform().position().y, capsule ? capsule->radius : 0.0f};
}

std::optional<GuardSight> GuardSight::of(World& world, const Guard& guard, PlayerBody body) {
  const auto* sensor = guard.object->getComponentInChildren<NPCSensor_Sight>();
  if (!sensor) return std::nullopt;
  const Transform& eye = sensor->transform();
  return GuardSight(world.service<Physics>(), eye.position(), eye.forward(), sensor->eyeHeight(), sensor->hitTestMask, body);
}

bool GuardSight::sees(Vector2 ground) const {
  const long long key = keyOf(ground);
  if (const auto found = seen_.find(key); found != seen_.end()) return found->second;
  const Vector3 target{ground.x, body_.centreHeight, ground.y};
  const Vector3 eye = position_ + Vector3(0.0f, height_, 0.0f);
  // Distance to the body's near surface: a centre 5 away with radius 0.3 gives 4.7.
  const float toBody = glm::length(target - eye) - body_.radius;
  const bool inCone = glm::length(target - position_) - body_.radius < NPCSensor_Sight::SIGHT_MAX_DISTANCE &&
                      angleBetween(target - position_, forward_) < NPCSensor_Sight::SIGHT_DIRECT_ANGLE &&
                      toBody < NPCSensor_Sight::SIGHT_MAX_DISTANCE;
  // At zero or less the eye is already within the body's radius, so no ray is needed.
  const bool seen = inCone && (toBody <= 0.0f || !physics_->raycast(eye, target - eye, toBody, mask_));
  seen_.emplace(key, seen);
  return seen;
}

}  // namespace furtif::check
