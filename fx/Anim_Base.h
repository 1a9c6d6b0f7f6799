// What the decorative tween components share: an easing tunable and the tween service of their
// world. Each component hands one keyword table to the service for its own object; the service
// does the animation on scaled game time, so decorations stand still while the game is paused.
#pragma once

#include "platform/Component.h"
#include "platform/Reflection.h"
#include "platform/Tween.h"

namespace furtif {

class Anim_Base : public Component {
 public:
  // Progress curve of every pass.
  Ease easetype;

 protected:
  explicit Anim_Base(Ease defaultEase) : easetype(defaultEase) {}

  Tweens& tweens() const;
};

}  // namespace furtif
