// The bot's hands: turns each frame's intent into the inputs a player gives — the movement keys
// held (the on-screen joystick owns the virtual axes and sets them every frame), a finger held on
// the screen to aim and fire, the weapon keys — written as
// `furtif sim` script actions, so what the bot did can be replayed and watched.
#pragma once

#include <array>
#include <nlohmann/json.hpp>
#include <optional>

#include "bot/BotPlanner.h"

namespace furtif {

class World;

namespace bot {

class BotControls {
 public:
  // The actions of `frame` that move the hands from where they are to `intent`.
  nlohmann::json actionsFor(long long frame, const Intent& intent, Point me, World& world);
  // Lifts the finger and centres the axes (a death, a level's end).
  nlohmann::json release(long long frame);

  int shotsStarted() const { return shotsStarted_; }

 private:
  void holdKey(nlohmann::json& out, long long frame, int key, bool down);
  void moveFinger(nlohmann::json& out, long long frame, std::optional<Vector2> screen);

  std::array<bool, 4> held_{};  // w, a, s, d
  std::optional<Vector2> finger_;
  Weapon weapon_ = Weapon::Keep;
  int shotsStarted_ = 0;
};

}  // namespace bot
}  // namespace furtif
