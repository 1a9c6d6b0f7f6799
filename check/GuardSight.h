// Whether a guard's eyes would see a player standing at a point of the floor, by the sight
// sensor's own rule (ai/NPCSensor_Sight.h): the point less than its angle from the sensor's
// forward direction, within its reach, and the ray from its eye (`height` above the sensor, on
// its `hitTestMask`, both read from the loaded sensor) meeting nothing before the player's body.
#pragma once

#include <optional>
#include <unordered_map>

#include "check/MapChecks.h"
#include "platform/LayerMask.h"

namespace furtif {

class Physics;

namespace check {

// The player's body as the guards' rays meet it: the height of its centre and its radius.
struct PlayerBody {
  float centreHeight = 1.0f;
  float radius = 0.0f;
};
std::optional<PlayerBody> playerBodyOf(World& world);

class GuardSight {
 public:
  // Nothing for a guard without a sight sensor.
  static std::optional<GuardSight> of(World& world, const Guard& guard, PlayerBody body);

  bool sees(Vector2 ground) const;

 private:
  GuardSight(Physics& physics, Vector3 position, Vector3 forward, float height, LayerMask mask, PlayerBody body)
      : physics_(&physics), position_(position), forward_(forward), height_(height), mask_(mask), body_(body) {}

  Physics* physics_;
  Vector3 position_;
  Vector3 forward_;
  float height_;
  LayerMask mask_;
  PlayerBody body_;
  // Routes ask of the same cells again and again.
  mutable std::unordered_map<long long, bool> seen_;
};

}  // namespace check
}  // namespace furtif
