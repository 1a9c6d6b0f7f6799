/*
 * Turns animator parameters into one transform per model. beginFrame sets the time step, pose
 * advances a model's timers and builds its matrix on the first request of a frame, and endFrame
 * drops models that were not posed. The timers live in states_, keyed by the animator's address;
 * weapon uses none of them and can be called at any point.
 */
#include "front/ModelPoser.h"

#include "platform/AnimationControllers.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string_view>

#include <glm/gtc/matrix_transform.hpp>

namespace furtif::front {

namespace {

constexpr float pi = std::numbers::pi_v<float>;

// Speeds at or above this walk at full stride.
constexpr float fullStrideSpeed = 3.5f;

struct WeaponLook {
  Vector3 size;
  Color color;
};

// How each weapon shows in a model's hand: a box of its proportions and finish.
std::optional<WeaponLook> lookOf(std::string_view weapon) {
  struct Entry {
    std::string_view name;
    WeaponLook look;
  };
  static constexpr Entry looks[] = {
      {"couteau", {{0.05f, 0.04f, 0.4f}, {0.8f, 0.82f, 0.85f, 1.0f}}},
      {"gun", {{0.08f, 0.12f, 0.35f}, {0.12f, 0.12f, 0.12f, 1.0f}}},
      {"silencieux", {{0.08f, 0.12f, 0.6f}, {0.1f, 0.1f, 0.11f, 1.0f}}},
      {"mitraillette", {{0.1f, 0.14f, 0.55f}, {0.16f, 0.16f, 0.18f, 1.0f}}},
      {"ak47", {{0.1f, 0.12f, 0.95f}, {0.25f, 0.2f, 0.15f, 1.0f}}},
      {"shotgun", {{0.12f, 0.12f, 1.0f}, {0.35f, 0.22f, 0.12f, 1.0f}}},
      {"bazooka", {{0.22f, 0.22f, 1.2f}, {0.3f, 0.36f, 0.2f, 1.0f}}},
  };
  for (const Entry& entry : looks) {
    if (entry.name == weapon) return entry.look;
  }
  return std::nullopt;
}

}  // namespace

void ModelPoser::beginFrame(float scaledDelta) {
  // Counting starts from 1 here, so a fresh State, whose frame is 0, is seen as not yet posed.
  ++frame_;
  // A NaN let through would stay in the walk phase and timers for good.
  delta_ = std::isfinite(scaledDelta) ? std::max(scaledDelta, 0.0f) : 0.0f;
}

void ModelPoser::endFrame() {
  std::erase_if(states_, [&](const auto& entry) {
    return entry.second.frame != frame_ || !entry.second.animator;
  });
}

glm::mat4 ModelPoser::pose(const Animator& animator, const Bounds& modelBounds) {
  auto [it, added] = states_.try_emplace(&animator);
  State& state = it->second;
  if (added || !state.animator) {
    state = State{};
    state.animator = refTo(&animator);
    state.fall = animator.getBool("Dead") ? 1.0f : 0.0f;  // a corpse at load lies already
    // An attack already on when the model is first seen is not a rising edge, so it starts no
    // strike.
    state.attackWasOn = animator.getBool("Attack");
  }
  // Later calls in the same frame get the stored matrix, so time is not added twice; the bounds
  // given first decide the pose.
  if (state.frame != frame_) {
    advance(state, animator, added ? 0.0f : delta_);
    state.pose = compose(state, animator, modelBounds);
    state.frame = frame_;
  }
  return state.pose;
}

void ModelPoser::advance(State& state, const Animator& animator, float delta) const {
  const float stride = std::clamp(std::abs(animator.getFloat("Speed")) / fullStrideSpeed, 0.0f, 1.0f);
  // The phase moves at 7 to 12 radians per second: a speed of 1.75 gives stride 0.5 and a rate of
  // 9.5. At speed 0 it stands still.
  state.walkPhase = std::fmod(state.walkPhase + delta * (7.0f + 5.0f * stride) * (stride > 0.0f ? 1.0f : 0.0f), 2.0f * pi);
  const bool attacking = animator.getBool("Attack");
  if (attacking && !state.attackWasOn) state.strikeElapsed = 0.0f;
  else if (state.strikeElapsed >= 0.0f) state.strikeElapsed += delta;
  // While Attack stays on, the strike starts over after 0.3 seconds; once it is off, the strike
  // under way finishes and then stops.
  if (state.strikeElapsed > strikeSeconds) state.strikeElapsed = attacking ? 0.0f : -1.0f;
  state.attackWasOn = attacking;
  const float fallStep = fallSeconds > 0.0f ? delta / fallSeconds : 1.0f;
  // With a step of 0.07 seconds, fall grows by 0.2, so five steps lay the model down. Clearing
  // Dead raises it at the same rate.
  state.fall = std::clamp(state.fall + (animator.getBool("Dead") ? fallStep : -fallStep), 0.0f, 1.0f);
}

glm::mat4 ModelPoser::compose(const State& state, const Animator& animator, const Bounds& modelBounds) {
  const Vector3 size = modelBounds.empty ? Vector3(1.0f, 2.0f, 1.0f) : modelBounds.size();
  const float bottom = modelBounds.empty ? -1.0f : modelBounds.min.y;
  glm::mat4 pose(1.0f);

  if (state.fall > 0.0f) {
    // Tip backwards about the feet, then rise by half the body's depth so it lies on the ground.
    const float eased = state.fall * state.fall * (3.0f - 2.0f * state.fall);
    // The last transform written acts first: feet to the origin, tip, then back up. For a box from
    // -1 to 1 high and 1 deep, centred in depth, the full tip puts it between -0.5 and 0.5, and
    // adding -1 + 0.5 sets its underside at -1, where the feet were.
    pose = glm::translate(pose, Vector3(0.0f, bottom + eased * size.z * 0.5f, 0.0f));
    pose = glm::rotate(pose, -0.5f * pi * eased, Vector3(1.0f, 0.0f, 0.0f));
    pose = glm::translate(pose, Vector3(0.0f, -bottom, 0.0f));
    // A model that lies flat neither walks nor strikes; one still falling blends both in.
    if (state.fall >= 1.0f) return pose;
  }

  const float stride = std::clamp(std::abs(animator.getFloat("Speed")) / fullStrideSpeed, 0.0f, 1.0f);
  const float bob = std::abs(std::sin(state.walkPhase)) * 0.08f * size.y * 0.5f * stride;
  const float sway = std::sin(state.walkPhase) * glm::radians(4.0f) * stride;
  pose = glm::translate(pose, Vector3(0.0f, bob, 0.0f));
  pose = glm::rotate(pose, sway, Vector3(0.0f, 0.0f, 1.0f));

  if (state.strikeElapsed >= 0.0f) {
    // lunge is 0 at both ends, about 0.62 at u = 0.25, 1 at 0.5 and 0.97 at 0.75, so a strike
    // starts and ends without a jump.
    const float u = std::clamp(state.strikeElapsed / strikeSeconds, 0.0f, 1.0f);
    // Out fast, back past the rest pose a little, then settle.
    const float lunge = std::sin(pi * u) - 0.35f * std::sin(2.0f * pi * u) * u;
    pose = glm::translate(pose, Vector3(0.0f, 0.0f, 0.25f * size.z * lunge));
    pose = glm::rotate(pose, glm::radians(12.0f) * lunge, Vector3(1.0f, 0.0f, 0.0f));
  }
  return pose;
}

std::optional<HeldWeapon> ModelPoser::weapon(const Animator& animator, const Bounds& modelBounds) const {
  const std::optional<WeaponLook> look = lookOf(
      AnimationControllers::heldWeapon(animator.controller, animator.getInteger("WeaponType")));
  if (!look) return std::nullopt;
  const Bounds b = modelBounds.empty ? Bounds{{-0.5f, -1.0f, -0.5f}, {0.5f, 1.0f, 0.5f}, false} : modelBounds;
  const Vector3 size = b.size();
  const Vector3 hand{b.center().x + size.x * 0.3f, b.min.y + size.y * 0.55f, b.max.z};
  // The box's back end sits 0.1 behind the model's front face. With the fallback bounds the front
  // is at 0.5, so a box 0.35 long is centred at 0.575 and spans 0.4 to 0.75.
  glm::mat4 local = glm::translate(glm::mat4(1.0f), hand + Vector3(0.0f, 0.0f, look->size.z * 0.5f - 0.1f));
  local = glm::scale(local, look->size);
  return HeldWeapon{local, look->color};
}

}  // namespace furtif::front
