// The floating analog knob of the game view: any finger outside the lower-left rectangle may
// take it.
#pragma once

#include "input/FloatingKnob.h"

namespace furtif {

class NewJoystick : public FloatingKnob {
 public:
  static void reflect(Reflector<NewJoystick>& r);

 protected:
  Rect lowerLeftRect(float height) const override;
  bool chooseDrivingTouch(std::span<const Touch> touches) override;
};

}  // namespace furtif
