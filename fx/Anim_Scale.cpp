/*
 * Hands a single ping-pong scale tween to the tween service at start.
 */
#include "fx/Anim_Scale.h"

namespace furtif {

void Anim_Scale::reflect(Reflector<Anim_Scale>& r) {
  r.field("time", &Anim_Scale::time);
  r.field("scale", &Anim_Scale::scale);
  r.field("easetype", &Anim_Scale::easetype);
}

void Anim_Scale::start() {
  // z is a fixed target, not a kept value: an object whose z scale is 2 swings between 2 and 1
  // there.
  tweens().scaleTo(gameObject(), TweenArgs()
                                     .scale({scale.x, scale.y, 1.0f})
                                     .time(time.x)
                                     .looptype(LoopType::PingPong)
                                     .easetype(easetype));
}

FURTIF_COMPONENT(Anim_Scale)

}  // namespace furtif
