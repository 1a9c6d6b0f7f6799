// A colour that pulses: on start, the object's renderers, lights and UI graphics, children
// included, go to `targetColor` and back (by default), `time` seconds a pass, waiting `delay`
// seconds before every pass.
#pragma once

#include "fx/Anim_Base.h"

namespace furtif {

class Anim_ColorTo : public Anim_Base {
 public:
  static void reflect(Reflector<Anim_ColorTo>& r);

  Anim_ColorTo() : Anim_Base(Ease::InQuad) {}

  Color targetColor{1.0f, 1.0f, 1.0f, 1.0f};
  float time = 2.0f;   // seconds per pass
  float delay = 0.0f;  // seconds before each pass
  LoopType looptype = LoopType::PingPong;

 protected:
  void start() override;
};

}  // namespace furtif
