/*
 * Adds up frame times in update and calls SpawnEnemy once they pass the period. faultInData,
 * registered in reflect, names the first unset reference; SpawnEnemy tests both again, since
 * either may be null by the time it runs.
 */
#include "levels/GestionsArene.h"

#include "ai/NPC_Enemy.h"
#include "platform/World.h"

namespace furtif {

namespace {

constexpr float spawnPeriod = 5.0f;

}  // namespace

void GestionsArene::reflect(Reflector<GestionsArene>& r) {
  r.field("Spawn1", &GestionsArene::Spawn1);
  r.field("Enemy", &GestionsArene::Enemy);
  r.state("EnemyModifications", &GestionsArene::EnemyModifications);
  r.state("timeInGame", &GestionsArene::timeInGame);
  r.check(&GestionsArene::faultInData);
}

std::string GestionsArene::faultInData(const GestionsArene& spawner) {
  if (!spawner.Spawn1) return "GestionsArene needs \"Spawn1\", the object whose position new enemies take";
  if (!spawner.Enemy) return "GestionsArene needs \"Enemy\", the template it instantiates";
  return {};
}

void GestionsArene::update() {
  timeInGame += world().time().delta();
  // Strictly greater: a sum of exactly 5.0 waits for another frame.
  if (!(timeInGame > spawnPeriod)) return;
  SpawnEnemy();
  // Reset even when nothing could be spawned, so the next attempt comes a full period later.
  timeInGame = 0.0f;
}

void GestionsArene::SpawnEnemy() {
  const GameObject* point = Spawn1.get();
  const GameObject* enemy = Enemy.get();
  if (!point || !enemy) {
    if (!reportedMissing) world().log().error(gameObject().path() + ": GestionsArene needs Spawn1 and Enemy to spawn");
    reportedMissing = true;
    return;
  }
  GameObject& spawned = world().instantiate(*enemy, point->transform().position(), point->transform().rotation());
  // Overwritten by each spawn, so lastSpawned gives only the newest enemy.
  EnemyModifications = refTo(&spawned);
  // The new object starts next frame, so its first idle state is already the attack.
  if (NPC_Enemy* guard = spawned.getComponent<NPC_Enemy>()) guard->idleState = NPC_EnemyState::ATTACK;
}

FURTIF_COMPONENT(GestionsArene)

}  // namespace furtif
