// What every sensor of a guard shares: the guard it serves and the drive from the engine's start
// and frame calls. On start a sensor without `npcBase` takes the NPC_Enemy on its own object;
// with none there either it logs the fault once and runs on, reporting to nobody.
#pragma once

#include <vector>

#include "platform/Component.h"
#include "platform/Object.h"
#include "platform/Reflection.h"

namespace furtif {

class NPC_Enemy;

class NPCSensor_Base : public Component {
 public:
  static void reflect(Reflector<NPCSensor_Base>& r);

  // The guard this sensor reports to; may sit on another object (a sensor on a child).
  Ref<NPC_Enemy> npcBase;

 protected:
  void start() override;
  void update() override;

  // Once, on start, after npcBase is known.
  virtual void StartSensor() {}
  // Every frame.
  virtual void UpdateSensor() {}

  const std::vector<Ref<GameObject>>& GetSensedObjects() const { return sensedObjects; }

  // Registers the base's fields on a sensor's reflector (where NPC_Enemy is a complete type).
  template <class T>
  static void reflectBase(Reflector<T>& r) {
    r.field("npcBase", &NPCSensor_Base::npcBase);
    r.state("sensedObjects", &NPCSensor_Base::sensedObjects);
  }

  // Offered to sensors that collect what they sense; no sensor of the game fills it.
  std::vector<Ref<GameObject>> sensedObjects;
};

}  // namespace furtif
