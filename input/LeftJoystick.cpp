/*
 * Chooses the driving touch by position: of two fingers, the first listed inside the rectangle
 * wins. With three or more it returns false, so a held knob keeps its last deflection.
 */
#include "input/LeftJoystick.h"

namespace furtif {

void LeftJoystick::reflect(Reflector<LeftJoystick>& r) { reflectKnob(r); }

// A height of 1080 gives {-180, 5.4, 1080, 720}.
Rect LeftJoystick::lowerLeftRect(float height) const { return {-180.0f, height / 200.0f, height, height / 1.5f}; }

bool LeftJoystick::chooseDrivingTouch(std::span<const Touch> touches) {
  if (touches.size() == 1) {
    if (!inside(touches[0])) {
      Released = true;
      TouchEnd();
      return false;
    }
    AnalogTouch = touches[0];
    return true;
  }
  if (touches.size() == 2) {
    if (inside(touches[0])) {
      AnalogTouch = touches[0];
    } else if (inside(touches[1])) {
      AnalogTouch = touches[1];
    } else {
      Released = true;  // as NewJoystick: the stored record drives this frame
    }
    return true;
  }
  return false;
}

FURTIF_COMPONENT(LeftJoystick)

}  // namespace furtif
