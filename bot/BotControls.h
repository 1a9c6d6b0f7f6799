// The bot's hands: turn each frame's intent into the inputs a player gives, written as
// `furtif sim` script actions, so what the bot did can be replayed and watched. Three pairs of
// hands, as a person has them (docs/bot.md):
//   keys   the movement keys held (W A S D), a finger resting on the screen to aim and fire,
//          the keys 1 and 2 for the weapons
//   pad    a gamepad only: the left stick walks, the right stick aims and fires, the shoulder
//          buttons take the weapons
//   touch  touches only: one finger drags the on-screen joystick, a second aims and fires
#pragma once

#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string_view>
#include <vector>

#include "bot/BotPlanner.h"

namespace furtif {

class World;
class GameObject;

namespace bot {

enum class Hands { Keys, Pad, Touch };

std::string_view handsName(Hands hands);
std::optional<Hands> handsNamed(std::string_view name);

class BotControls {
 public:
  virtual ~BotControls() = default;
  static std::unique_ptr<BotControls> make(Hands hands);

  // The actions of `frame` that move the hands from where they are to `intent`.
  virtual nlohmann::json actionsFor(long long frame, const Intent& intent, Point me, World& world) = 0;
  // Lets go of everything (a death, a level's end).
  virtual nlohmann::json release(long long frame) = 0;

  // Times the bot began to fire with the pistol in hand.
  int shotsStarted() const { return shotsStarted_; }

 protected:
  // The weapon the intent asks for when it is not the one in hand; it is in hand from now on.
  std::optional<Weapon> weaponChange(const Intent& intent);
  void aimingBegan() {
    if (weapon_ == Weapon::Pistol) ++shotsStarted_;
  }
  // Where a finger rests to aim at the intent's point: on the way there, near the player.
  static std::optional<Vector2> aimingPoint(const Intent& intent, Point me, World& world);
  // The intent's walk as a screen direction (x right, y up), length 1 or 0.
  static Vector2 screenWalk(const Intent& intent);

 private:
  Weapon weapon_ = Weapon::Keep;
  int shotsStarted_ = 0;
};

// A finger of the bot's, moved only when it has gone two pixels (a touch screen's jitter).
class BotFinger {
 public:
  explicit BotFinger(int id) : id_(id) {}
  // Appends the touch action that takes the finger to `screen` (none: lifted). True when the
  // finger went down.
  bool moveTo(nlohmann::json& out, long long frame, std::optional<Vector2> screen);
  bool down() const { return at_.has_value(); }

 private:
  int id_;
  std::optional<Vector2> at_;
};

// The buttons a tap would press now (interactable, enabled, on an active object).
std::vector<GameObject*> pressableButtons(World& world);
// The "press" action of such a button, as a recorded tap on it.
nlohmann::json pressAction(long long frame, const GameObject& button);

}  // namespace bot
}  // namespace furtif
