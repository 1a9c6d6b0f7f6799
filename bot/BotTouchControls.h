// The touch hands: a first finger on the on-screen joystick, held from the start and dragged the
// way the bot walks (back to where it went down to stand), and a second finger that rests on the
// screen to aim and fire, as in the control layout with touch aim (JoystickNumber 1). The
// joystick's finger goes down first and stays inside the lower-left area that belongs to it,
// so the rules aim with the second touch. A weapon is taken by tapping its slot on the HUD,
// after a tap on the collapsed selector when the slots are hidden.
#pragma once

#include "bot/BotControls.h"

namespace furtif::bot {

class BotTouchControls final : public BotControls {
 public:
  nlohmann::json actionsFor(long long frame, const Intent& intent, Point me, World& world) override;
  nlohmann::json release(long long frame) override;

 private:
  void tapWeaponSlot(nlohmann::json& out, long long frame, World& world);

  BotFinger joystick_{0};
  std::optional<Weapon> pending_;  // the weapon whose slot is to be tapped
  bool selectorOpened_ = false;
  BotFinger aiming_{1};
};

}  // namespace furtif::bot
