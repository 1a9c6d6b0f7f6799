#include "bot/BotPadControls.h"

#include <cmath>

namespace furtif::bot {

namespace {

// Sticks in thousandths: a recording stays readable and replays the same values.
Vector2 rounded(Vector2 stick) { return glm::round(stick * 1000.0f) / 1000.0f; }

// The right stick toward the target on screen, or at rest when either point is off screen or
// the two are too close to give a direction.
Vector2 aimStick(World& world, Point target, Point me) {
  const std::optional<Vector2> to = screenPointOf(world, target);
  const std::optional<Vector2> from = screenPointOf(world, me);
  if (!to.has_value() || !from.has_value()) return Vector2(0.0f);
  const Vector2 toward = to.value() - from.value();
  return glm::length(toward) > 0.5f ? rounded(glm::normalize(toward)) : Vector2(0.0f);
}

}  // namespace

void BotPadControls::send(nlohmann::json& out, long long frame, const PadState& pad) {
  if (pad == sent_) return;
  if (glm::length(pad.rightStick) > 0.0f && !(glm::length(sent_.rightStick) > 0.0f)) aimingBegan();
  sent_ = pad;
  nlohmann::json action = pad.toAction();
  action["frame"] = frame;
  out.push_back(std::move(action));
}

nlohmann::json BotPadControls::actionsFor(long long frame, const Intent& intent, Point me, World& world) {
  nlohmann::json out = nlohmann::json::array();
  PadState pad;
  // A shoulder button is held for one frame: it acts as it goes down, and is up the next.
  if (const std::optional<Weapon> weapon = weaponChange(intent)) {
    pad.hold(*weapon == Weapon::Knife ? PadButton::LeftShoulder : PadButton::RightShoulder);
  }
  pad.leftStick = rounded(screenWalk(intent));
  if (intent.aim) pad.rightStick = aimStick(world, *intent.aim, me);
  send(out, frame, pad);
  return out;
}

nlohmann::json BotPadControls::release(long long frame) {
  nlohmann::json out = nlohmann::json::array();
  send(out, frame, PadState{});
  return out;
}

}  // namespace furtif::bot
