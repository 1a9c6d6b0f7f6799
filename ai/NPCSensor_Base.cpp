/*
 * Turns the engine's start and frame calls into StartSensor and UpdateSensor; a derived sensor
 * that overrides start or update must call the version here to keep its hook running.
 */
#include "ai/NPCSensor_Base.h"

#include "ai/NPC_Enemy.h"
#include "platform/World.h"

namespace furtif {

void NPCSensor_Base::reflect(Reflector<NPCSensor_Base>& r) { reflectBase(r); }

void NPCSensor_Base::start() {
  if (!npcBase) npcBase = refTo(getComponent<NPC_Enemy>());
  if (!npcBase) {
    world().log().warning(type().name() + " on '" + gameObject().path() +
                          "': no NPC_Enemy to report to (set npcBase, or put the sensor on the guard's object)");
  }
  StartSensor();
}

void NPCSensor_Base::update() { UpdateSensor(); }

FURTIF_COMPONENT(NPCSensor_Base)

}  // namespace furtif
