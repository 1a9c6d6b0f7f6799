/*
 * Looks the tween service up in the component's world at each call.
 */
#include "fx/Anim_Base.h"

#include "platform/World.h"

namespace furtif {

Tweens& Anim_Base::tweens() const { return world().service<Tweens>(); }

}  // namespace furtif
