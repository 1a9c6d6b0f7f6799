/*
 * Enlarges the element at once and leaves the way back to the world's tween service, so it stays
 * at `factor` during `delay`.
 */
#include "game/ScalePop.h"

#include "platform/Tween.h"
#include "platform/World.h"

namespace furtif {

void ScalePop(GameObject& target, float factor, float time, float delay) {
  Tweens& tweens = target.world().service<Tweens>();
  tweens.stop(target);
  target.transform().setLocalScale(Vector3(factor));
  tweens.scaleTo(target, TweenArgs().scale(Vector3(1.0f)).time(time).delay(delay).easetype(Ease::Spring));
}

}  // namespace furtif
