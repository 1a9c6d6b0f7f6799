// An object that swells and shrinks: on start its local scale goes to (`scale`.x, `scale`.y, 1)
// and back for ever, `time`.x seconds each way; the y of `time` is unused.
#pragma once

#include "fx/Anim_Base.h"

namespace furtif {

class Anim_Scale : public Anim_Base {
 public:
  static void reflect(Reflector<Anim_Scale>& r);

  Anim_Scale() : Anim_Base(Ease::InOutSine) {}

  Vector2 time{1.0f, 1.0f};   // x: seconds per pass
  Vector2 scale{1.5f, 1.5f};  // x and y of the far end; its z is always 1

 protected:
  void start() override;
};

}  // namespace furtif
