#include "bot/BotControls.h"

#include <cmath>

#include "platform/World.h"

namespace furtif::bot {

namespace {

// Axis values are sent in hundredths: a joystick's resolution, and short scripts.
float quantised(float v) { return std::round(v * 100.0f) / 100.0f; }

// The aiming finger rests this far at most from the player along the aim: near the middle of
// the screen, never on the joystick's corner.
constexpr float fingerReach = 3.0f;

}  // namespace

void BotControls::setAxis(nlohmann::json& out, long long frame, const char* name, float value, float& sent) {
  value = quantised(value);
  if (value == sent) return;
  sent = value;
  out.push_back({{"frame", frame}, {"do", "axis"}, {"name", name}, {"value", value}});
}

void BotControls::moveFinger(nlohmann::json& out, long long frame, std::optional<Vector2> screen) {
  if (!screen) {
    if (finger_) out.push_back({{"frame", frame}, {"do", "touch"}, {"id", 0}, {"phase", "Ended"}});
    finger_.reset();
    return;
  }
  const Vector2 at{std::round(screen->x), std::round(screen->y)};
  if (!finger_) {
    out.push_back({{"frame", frame}, {"do", "touch"}, {"id", 0}, {"phase", "Began"}, {"x", at.x}, {"y", at.y}});
    if (weapon_ == Weapon::Pistol) ++shotsStarted_;
  } else if (glm::length(at - *finger_) >= 2.0f) {
    out.push_back({{"frame", frame}, {"do", "touch"}, {"id", 0}, {"phase", "Moved"}, {"x", at.x}, {"y", at.y}});
  } else {
    return;
  }
  finger_ = at;
}

nlohmann::json BotControls::actionsFor(long long frame, const Intent& intent, Point me, World& world) {
  nlohmann::json out = nlohmann::json::array();
  if (intent.weapon != Weapon::Keep && intent.weapon != weapon_) {
    weapon_ = intent.weapon;
    out.push_back({{"frame", frame}, {"do", "key"}, {"key", weapon_ == Weapon::Knife ? "1" : "2"}});
  }
  // Screen up is world +x and screen right world -z.
  setAxis(out, frame, "Horizontal", -intent.move.y, horizontal_);
  setAxis(out, frame, "Vertical", intent.move.x, vertical_);
  std::optional<Vector2> screen;
  if (intent.aim) {
    const Point offset = *intent.aim - me;
    const float length = glm::length(offset);
    const Point rest = length > fingerReach ? me + offset * (fingerReach / length) : *intent.aim;
    screen = screenPointOf(world, rest);
  }
  moveFinger(out, frame, screen);
  return out;
}

nlohmann::json BotControls::release(long long frame) {
  nlohmann::json out = nlohmann::json::array();
  setAxis(out, frame, "Horizontal", 0.0f, horizontal_);
  setAxis(out, frame, "Vertical", 0.0f, vertical_);
  moveFinger(out, frame, std::nullopt);
  return out;
}

}  // namespace furtif::bot
