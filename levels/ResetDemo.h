// A keyboard shortcut out of any scene: the key "r" goes back to the menu (scene index 0).
#pragma once

#include "platform/Component.h"
#include "platform/Reflection.h"

namespace furtif {

class ResetDemo : public Component {
 protected:
  void update() override;
};

}  // namespace furtif
