// The mark over a guard, for the player to read what it knows: nothing while it is idle, "?"
// while it looks into something, "!" while it attacks. Sits on a child of the guard with a
// WorldText, which it writes every frame (one is added if the object has none); hidden with the
// marks option. Display only: nothing of the game reads it.
#pragma once

#include <string_view>

#include "ai/NPC_Enemy.h"
#include "fx/ReadableLook.h"
#include "platform/Component.h"
#include "platform/Reflection.h"
#include "platform/WorldText.h"

namespace furtif {

class GuardMark : public Component {
 public:
  static void reflect(Reflector<GuardMark>& r);

  // The mark's text for a guard in `state`: "", "?" or "!".
  static std::string_view markOf(NPC_EnemyState state);

 protected:
  void start() override;
  void update() override;

 private:
  Ref<NPC_Enemy> guard_;
  Ref<WorldText> label_;
  readable::DisplayOptionsWatch options_;
};

}  // namespace furtif
