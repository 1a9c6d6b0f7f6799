// The gamepad hands: the left stick walks, the right stick points from the player toward what
// it aims at (the pad's aiming finger fires while it is held), LB and RB take the knife and the
// pistol. Each change of the pad is one "pad" action holding the whole pad.
#pragma once

#include "bot/BotControls.h"
#include "engine/input/GamepadMapper.h"

namespace furtif::bot {

class BotPadControls final : public BotControls {
 public:
  nlohmann::json actionsFor(long long frame, const Intent& intent, Point me, World& world) override;
  nlohmann::json release(long long frame) override;

 private:
  void send(nlohmann::json& out, long long frame, const PadState& pad);

  PadState sent_;
};

}  // namespace furtif::bot
