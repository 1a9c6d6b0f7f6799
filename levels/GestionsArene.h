// The arena's spawner: every 5 seconds of game time it instantiates the `Enemy` template at the
// position and rotation of `Spawn1` and sets the new guard's idle state to ATTACK before it
// starts, so it goes straight for the player. It never stops. Only the frame in which the time
// since the last spawn first exceeds 5 s spawns, once, whatever the frame's length: the rest of
// that frame's time is dropped.
#pragma once

#include <string>

#include "platform/Component.h"
#include "platform/Object.h"
#include "platform/Reflection.h"

namespace furtif {

class GestionsArene : public Component {
 public:
  static void reflect(Reflector<GestionsArene>& r);

  // Position and rotation of every new enemy.
  Ref<GameObject> Spawn1;
  // The template instantiated; its NPC_Enemy (if any) gets the ATTACK idle state.
  Ref<GameObject> Enemy;

  GameObject* lastSpawned() const { return EnemyModifications.get(); }
  // Why a loaded spawner could never spawn, or "".
  static std::string faultInData(const GestionsArene& spawner);

 protected:
  void update() override;

 private:
  void SpawnEnemy();

  Ref<GameObject> EnemyModifications;
  // Seconds since the last spawn.
  float timeInGame = 0.0f;
  // Missing references are logged once, not every 5 s.
  bool reportedMissing = false;
};

}  // namespace furtif
