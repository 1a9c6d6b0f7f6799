// Where an inspecting guard is heading (the point it last heard or saw the player): a small
// faded ring with a cross on the floor there, drawn while the guard inspects and gone when it
// gives up; hidden with the marks option. On the guard, beside its NPC_Enemy. Display only.
#pragma once

#include <memory>

#include "ai/NPC_Enemy.h"
#include "fx/ReadableLook.h"
#include "platform/Component.h"
#include "platform/Material.h"
#include "platform/MeshRenderer.h"
#include "platform/Reflection.h"

namespace furtif {

class LastKnownMarker : public Component {
 public:
  static void reflect(Reflector<LastKnownMarker>& r);

  // Height of the marker over the guard's origin: a guard stands 1 above the floor, and the
  // marker lies on the floor with the view cones.
  float heightOverGuard = -0.9f;

  // Where the marker is drawn this frame, if it is.
  std::optional<Vector3> shownAt() const { return shownAt_; }

 protected:
  void start() override;
  void update() override;

 private:
  Ref<NPC_Enemy> guard_;
  std::shared_ptr<Mesh> mesh_;
  std::shared_ptr<Material> material_;
  std::optional<Vector3> shownAt_;
  readable::DisplayOptionsWatch options_;
};

}  // namespace furtif
