#include "input/NewJoystick.h"

namespace furtif {

void NewJoystick::reflect(Reflector<NewJoystick>& r) { reflectKnob(r); }

Rect NewJoystick::lowerLeftRect(float height) const { return {-180.0f, height / 200.0f, height / 1.2f, height * 0.5f}; }

bool NewJoystick::chooseDrivingTouch(std::span<const Touch> touches) {
  if (touches.size() == 1) {
    // A lone finger in the rectangle leaves the knob as it is, held or not.
    if (inside(touches[0])) return false;
    AnalogTouch = touches[0];
    return true;
  }
  if (touches.size() == 2) {
    if (!inside(touches[0])) {
      AnalogTouch = touches[0];
    } else if (!inside(touches[1])) {
      AnalogTouch = touches[1];
    } else {
      // Both in the rectangle: let go without TouchEnd and act on the record of an earlier
      // frame, which retakes the knob at once if that record began a touch.
      Released = true;
    }
    return true;
  }
  return false;
}

FURTIF_COMPONENT(NewJoystick)

}  // namespace furtif
