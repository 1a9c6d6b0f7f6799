/*
 * Hands the reflected scene name to the world's loader, reading it at each call.
 */
#include "menu/SceneLink.h"

#include "platform/World.h"

namespace furtif {

void SceneLink::reflect(Reflector<SceneLink>& r) {
  r.field("scene", &SceneLink::scene);
  r.operation("Load", &SceneLink::Load);
}

void SceneLink::Load() { world().loadScene(scene); }

FURTIF_COMPONENT(SceneLink)

}  // namespace furtif
