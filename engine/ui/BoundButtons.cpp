/*
 * Searches the world's objects for a pressable button bound to an operation, and uses that search
 * to tell whether play is running.
 */
#include "engine/ui/BoundButtons.h"

namespace furtif {

Button* boundButton(World& world, std::string_view operation) {
  for (GameObject* object : world.objects()) {
    if (!object->activeInHierarchy()) continue;
    auto* button = object->getComponent<Button>();
    if (!button || !button->enabled() || !button->interactable) continue;
    for (const ButtonCall& call : button->onClick) {
      if (call.operation == operation) return button;
    }
  }
  return nullptr;
}

// Time scale is tested first, so a paused world is not searched.
bool playing(World& world) { return world.time().timeScale() > 0.0f && boundButton(world, "HitButtonA") != nullptr; }

}  // namespace furtif
