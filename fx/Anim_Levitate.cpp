/*
 * Asks the tween service, once at start, for an endless vertical ping-pong; only the y parts of
 * `time` and `direction` are used.
 */
#include "fx/Anim_Levitate.h"

namespace furtif {

void Anim_Levitate::reflect(Reflector<Anim_Levitate>& r) {
  r.field("time", &Anim_Levitate::time);
  r.field("direction", &Anim_Levitate::direction);
  r.field("easetype", &Anim_Levitate::easetype);
  r.field("isLocal", &Anim_Levitate::isLocal);
}

void Anim_Levitate::start() {
  // The target is relative to the starting height: from y 2 with direction.y 0.5, it is 2.5.
  const float height = transform().position().y + direction.y;
  tweens().moveTo(gameObject(), TweenArgs()
                                    .y(height)
                                    .time(time.y)
                                    .looptype(LoopType::PingPong)
                                    .easetype(easetype)
                                    .islocal(isLocal));
}

FURTIF_COMPONENT(Anim_Levitate)

}  // namespace furtif
