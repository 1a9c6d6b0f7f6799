// An object that floats: on start its height swings for ever between where it is and
// `direction`.y above its world height, `time`.y seconds each way. The x of both vectors is
// unused. With `isLocal` the local height is animated, towards that same world-derived target,
// so a child of a raised parent jumps at the first pass. Scenes set both vectors: the defaults
// describe no motion.
#pragma once

#include "fx/Anim_Base.h"

namespace furtif {

class Anim_Levitate : public Anim_Base {
 public:
  static void reflect(Reflector<Anim_Levitate>& r);

  Anim_Levitate() : Anim_Base(Ease::InOutSine) {}

  Vector2 time{0.0f};       // y: seconds per pass
  Vector2 direction{0.0f};  // y: height of the upper end above the start, world units
  bool isLocal = false;

 protected:
  void start() override;
};

}  // namespace furtif
