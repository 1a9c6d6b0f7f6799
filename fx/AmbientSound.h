// The scene's background loop: while this component is enabled, `clip` repeats without end at
// `volume`, heard the same all over the level. A level carries one; a second one enabled later
// replaces the first. Sound only.
#pragma once

#include <string>

#include "platform/Component.h"
#include "platform/Reflection.h"

namespace furtif {

class AmbientSound : public Component {
 public:
  static void reflect(Reflector<AmbientSound>& r);

  std::string clip;
  float volume = 0.5f;

 protected:
  void onEnable() override;
  void onDisable() override;
};

}  // namespace furtif
