/*
 * Keeps an object turning by chaining relative tweens: enabling it launches one pass, and that
 * tween's completion calls the operation registered here to launch the next.
 */
#include "fx/Anim_Rotate.h"

#include "platform/GameObject.h"

namespace furtif {

namespace {

// Used both to register the operation and as the tween's completion call; if the two differed, the
// chain would end after one pass.
constexpr const char* nextPass = "DoAction";

}  // namespace

void Anim_Rotate::reflect(Reflector<Anim_Rotate>& r) {
  r.field("rotateLoopTime", &Anim_Rotate::rotateLoopTime);
  r.field("rotateLeft", &Anim_Rotate::rotateLeft);
  r.field("easetype", &Anim_Rotate::easetype);
  r.field("addValue", &Anim_Rotate::addValue);
  r.operation(nextPass, &Anim_Rotate::DoAction);
}

void Anim_Rotate::onEnable() { DoAction(); }

void Anim_Rotate::onDisable() { tweens().stop(gameObject()); }

void Anim_Rotate::DoAction() {
  tweens().rotateAdd(gameObject(), TweenArgs()
                                       .z(rotateLeft ? addValue : -addValue)
                                       .time(rotateLoopTime)
                                       .easetype(easetype)
                                       .oncomplete(nextPass));
}

FURTIF_COMPONENT(Anim_Rotate)

}  // namespace furtif
