#include "bot/BotControls.h"

#include <cmath>

#include "platform/World.h"

namespace furtif::bot {

namespace {

constexpr const char* moveKeys[4] = {"w", "a", "s", "d"};
// A direction holds a key when it leans that way by more than half of 45 degrees: eight ways.
constexpr float keyLean = 0.38f;

// The aiming finger rests this far at most from the player along the aim: near the middle of
// the screen, never on the joystick's corner.
constexpr float fingerReach = 3.0f;

}  // namespace

void BotControls::holdKey(nlohmann::json& out, long long frame, int key, bool down) {
  if (held_[key] == down) return;
  held_[key] = down;
  out.push_back({{"frame", frame}, {"do", "key"}, {"key", moveKeys[key]}, {"action", down ? "down" : "up"}});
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
  const Point m = glm::length(intent.move) > 1e-3f ? glm::normalize(intent.move) : Point{0.0f};
  holdKey(out, frame, 0, m.x > keyLean);
  holdKey(out, frame, 2, m.x < -keyLean);
  holdKey(out, frame, 1, m.y > keyLean);
  holdKey(out, frame, 3, m.y < -keyLean);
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
  for (int key = 0; key < 4; ++key) holdKey(out, frame, key, false);
  moveFinger(out, frame, std::nullopt);
  return out;
}

}  // namespace furtif::bot
