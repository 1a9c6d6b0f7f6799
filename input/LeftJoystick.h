// The mirror of NewJoystick: only fingers inside its (larger) lower-left rectangle take it, and
// a lone finger outside lets it go at once.
#pragma once

#include "input/FloatingKnob.h"

namespace furtif {

class LeftJoystick : public FloatingKnob {
 public:
  static void reflect(Reflector<LeftJoystick>& r);

 protected:
  Rect lowerLeftRect(float height) const override;
  bool chooseDrivingTouch(std::span<const Touch> touches) override;
};

}  // namespace furtif
