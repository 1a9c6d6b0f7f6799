/*
 * Passes the reflected fields to the tween service in one request at start; the component does no
 * work per frame, and the looping is left to the service.
 */
#include "fx/Anim_ColorTo.h"

namespace furtif {

void Anim_ColorTo::reflect(Reflector<Anim_ColorTo>& r) {
  r.field("targetColor", &Anim_ColorTo::targetColor);
  r.field("time", &Anim_ColorTo::time);
  r.field("delay", &Anim_ColorTo::delay);
  r.field("easetype", &Anim_ColorTo::easetype);
  r.field("looptype", &Anim_ColorTo::looptype);
}

void Anim_ColorTo::start() {
  tweens().colorTo(gameObject(),
                   TweenArgs().color(targetColor).time(time).delay(delay).looptype(looptype).easetype(easetype));
}

FURTIF_COMPONENT(Anim_ColorTo)

}  // namespace furtif
