// The keyboard-and-mouse hands: the movement keys held (the on-screen joystick owns the virtual
// axes and sets them every frame), one finger (the mouse) held on the screen to aim and fire,
// the keys 1 and 2 for the weapons.
#pragma once

#include <array>

#include "bot/BotControls.h"

namespace furtif::bot {

class BotKeyControls final : public BotControls {
 public:
  nlohmann::json actionsFor(long long frame, const Intent& intent, Point me, World& world) override;
  nlohmann::json release(long long frame) override;

 private:
  void holdKey(nlohmann::json& out, long long frame, int key, bool down);

  std::array<bool, 4> held_{};  // w, a, s, d
  BotFinger finger_{0};
};

}  // namespace furtif::bot
