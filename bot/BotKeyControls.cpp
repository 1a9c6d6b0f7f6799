/*
 * Writes keyboard and finger actions only when something changes: held_ and the finger keep what
 * was last sent, and each intent is compared with them.
 */
#include "bot/BotKeyControls.h"

namespace furtif::bot {

namespace {

constexpr const char* moveKeys[4] = {"w", "a", "s", "d"};
// A direction holds a key when it leans that way by more than half of 45 degrees: eight ways.
constexpr float keyLean = 0.38f;

}  // namespace

void BotKeyControls::holdKey(nlohmann::json& out, long long frame, int key, bool down) {
  if (held_[key] == down) return;
  held_[key] = down;
  out.push_back({{"frame", frame}, {"do", "key"}, {"key", moveKeys[key]}, {"action", down ? "down" : "up"}});
}

nlohmann::json BotKeyControls::actionsFor(long long frame, const Intent& intent, Point me, World& world) {
  nlohmann::json out = nlohmann::json::array();
  // Comes before the finger because aimingBegan counts a shot only if the pistol is already in
  // hand.
  if (const std::optional<Weapon> weapon = weaponChange(intent)) {
    out.push_back({{"frame", frame}, {"do", "key"}, {"key", *weapon == Weapon::Knife ? "1" : "2"}});
  }
  const Vector2 walk = screenWalk(intent);
  // At 45 degrees both parts are 0.71 and two keys are held; at 20 degrees from straight up, x is
  // 0.34 and only w is.
  holdKey(out, frame, 0, walk.y > keyLean);
  holdKey(out, frame, 2, walk.y < -keyLean);
  holdKey(out, frame, 1, walk.x < -keyLean);
  holdKey(out, frame, 3, walk.x > keyLean);
  if (finger_.moveTo(out, frame, aimingPoint(intent, me, world))) aimingBegan();
  return out;
}

// The weapon stays in hand, so asking for the same one later writes no key.
nlohmann::json BotKeyControls::release(long long frame) {
  nlohmann::json out = nlohmann::json::array();
  for (int key = 0; key < 4; ++key) holdKey(out, frame, key, false);
  finger_.moveTo(out, frame, std::nullopt);
  return out;
}

}  // namespace furtif::bot
