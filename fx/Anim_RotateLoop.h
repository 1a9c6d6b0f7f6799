// An object that swings: on start its world Euler angles go to `angles` and back for ever,
// `time` seconds each way, each angle the shorter way round.
#pragma once

#include "fx/Anim_Base.h"

namespace furtif {

class Anim_RotateLoop : public Anim_Base {
 public:
  static void reflect(Reflector<Anim_RotateLoop>& r);

  Anim_RotateLoop() : Anim_Base(Ease::InOutSine) {}

  float time = 1.0f;     // seconds per pass
  Vector3 angles{0.0f};  // world Euler angles of the far end, degrees

 protected:
  void start() override;
};

}  // namespace furtif
