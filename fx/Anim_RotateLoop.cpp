/*
 * Hands a single ping-pong rotation tween to the tween service at start, which then carries the
 * whole swing, so no per-frame step is needed.
 */
#include "fx/Anim_RotateLoop.h"

namespace furtif {

void Anim_RotateLoop::reflect(Reflector<Anim_RotateLoop>& r) {
  r.field("time", &Anim_RotateLoop::time);
  r.field("angles", &Anim_RotateLoop::angles);
  r.field("easetype", &Anim_RotateLoop::easetype);
}

void Anim_RotateLoop::start() {
  tweens().rotateTo(gameObject(),
                    TweenArgs().rotation(angles).time(time).looptype(LoopType::PingPong).easetype(easetype));
}

FURTIF_COMPONENT(Anim_RotateLoop)

}  // namespace furtif
