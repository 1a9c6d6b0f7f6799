// A control's way to another scene of the build list by name (the options canvas opens the
// older menu through it). An unknown name is logged by the scene loader and nothing else happens.
#pragma once

#include <string>

#include "platform/Component.h"
#include "platform/Reflection.h"

namespace furtif {

class SceneLink : public Component {
 public:
  static void reflect(Reflector<SceneLink>& r);

  std::string scene;

  // Loads `scene` at the end of the frame.
  void Load();
};

}  // namespace furtif
