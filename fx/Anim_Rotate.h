// An object that spins without end about its own z axis: each time the component is enabled it
// turns the object by `addValue` degrees (negated when `rotateLeft` is off) in
// `rotateLoopTime` seconds, and every finished pass starts the next one from where it ended, so
// a non-linear easing speeds up and slows down within every turn. Disabling it stops every tween
// on the object, those of other components included; they do not come back.
#pragma once

#include "fx/Anim_Base.h"

namespace furtif {

class Anim_Rotate : public Anim_Base {
 public:
  static void reflect(Reflector<Anim_Rotate>& r);

  Anim_Rotate() : Anim_Base(Ease::Linear) {}

  float rotateLoopTime = 1.0f;  // seconds per pass
  bool rotateLeft = true;       // true: +addValue, false: -addValue
  float addValue = 360.0f;      // degrees per pass

 protected:
  void onEnable() override;
  void onDisable() override;

 private:
  // One pass; the tween's completion call reaches it by name for the next.
  void DoAction();
};

}  // namespace furtif
