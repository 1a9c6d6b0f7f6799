/*
 * Holds what the kinds of hands share: choosing and naming them, and turning an intent into a
 * weapon change, a finger position and a walk on screen. weaponChange and BotFinger remember what
 * was last asked of them, so that a script action is written for a change and not for every frame.
 */
#include "bot/BotControls.h"

#include <cmath>

#include "bot/BotKeyControls.h"
#include "bot/BotPadControls.h"
#include "bot/BotTouchControls.h"
#include "platform/GameObject.h"
#include "platform/World.h"
#include "platform/ui/Button.h"

namespace furtif::bot {

namespace {

// The aiming finger rests this far at most from the player along the aim: near the middle of
// the screen, never on the joystick's corner.
constexpr float fingerReach = 3.0f;

}  // namespace

std::string_view handsName(Hands hands) {
  switch (hands) {
    case Hands::Keys: return "keys";
    case Hands::Pad: return "pad";
    case Hands::Touch: return "touch";
  }
  return "keys";
}

// Matches the exact spellings of handsName; a new kind of hands must join this list to be found.
std::optional<Hands> handsNamed(std::string_view name) {
  for (Hands hands : {Hands::Keys, Hands::Pad, Hands::Touch}) {
    if (handsName(hands) == name) return hands;
  }
  return std::nullopt;
}

std::unique_ptr<BotControls> BotControls::make(Hands hands) {
  switch (hands) {
    case Hands::Pad: return std::make_unique<BotPadControls>();
    case Hands::Touch: return std::make_unique<BotTouchControls>();
    case Hands::Keys: break;
  }
  return std::make_unique<BotKeyControls>();
}

// The weapon starts as Keep, so the first request for a knife or pistol is a change. It counts as
// in hand at once, so the caller must write the action.
std::optional<Weapon> BotControls::weaponChange(const Intent& intent) {
  if (intent.weapon == Weapon::Keep || intent.weapon == weapon_) return std::nullopt;
  weapon_ = intent.weapon;
  return weapon_;
}

std::optional<Vector2> BotControls::aimingPoint(const Intent& intent, Point me, World& world) {
  if (!intent.aim) return std::nullopt;
  const Point offset = *intent.aim - me;
  const float length = glm::length(offset);
  // A target 12 away gives 3 / 12 = 0.25, a quarter of the way there. A nearer one is used as it
  // is, which also avoids dividing by a zero length.
  const Point rest = length > fingerReach ? me + offset * (fingerReach / length) : *intent.aim;
  return screenPointOf(world, rest);
}

Vector2 BotControls::screenWalk(const Intent& intent) {
  // Normalizing a zero vector would give NaN. A move of {1, 0} comes out as {0, 1}, straight up
  // the screen.
  if (!(glm::length(intent.move) > 1e-3f)) return {0.0f, 0.0f};
  const Point m = glm::normalize(intent.move);
  // Screen up is world +x and screen right world -z.
  return {-m.y, m.x};
}

bool BotFinger::moveTo(nlohmann::json& out, long long frame, std::optional<Vector2> screen) {
  if (!screen) {
    if (at_) out.push_back({{"frame", frame}, {"do", "touch"}, {"id", id_}, {"phase", "Ended"}});
    at_.reset();
    return false;
  }
  const Vector2 at{std::round(screen->x), std::round(screen->y)};
  const bool began = !at_;
  if (began) {
    out.push_back({{"frame", frame}, {"do", "touch"}, {"id", id_}, {"phase", "Began"}, {"x", at.x}, {"y", at.y}});
  } else if (glm::length(at - *at_) >= 2.0f) {
    out.push_back({{"frame", frame}, {"do", "touch"}, {"id", id_}, {"phase", "Moved"}, {"x", at.x}, {"y", at.y}});
  } else {
    // at_ stays at the last point written, so slow drift adds up: at one pixel a frame, every
    // second frame writes a move.
    return false;
  }
  at_ = at;
  return began;
}

std::vector<GameObject*> pressableButtons(World& world) {
  std::vector<GameObject*> buttons;
  for (GameObject* object : world.objects()) {
    const auto* button = object->getComponent<Button>();
    if (button && button->interactable && button->enabled() && object->activeInHierarchy()) buttons.push_back(object);
  }
  return buttons;
}

nlohmann::json pressAction(long long frame, const GameObject& button) {
  return {{"frame", frame}, {"do", "press"}, {"object", button.path()}};
}

}  // namespace furtif::bot
