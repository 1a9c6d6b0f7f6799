// Footfalls of whatever carries it: `clip` at `volume`, once every `stride` units its object
// travels across the ground (x-z). Standing still makes no sound; a jump of more than
// `teleportDistance` in one frame (a revive placed at "Respawn") is no walk and starts the count
// again. Sound only: nothing of the game reads it.
#pragma once

#include <string>

#include "platform/Component.h"
#include "platform/Math.h"
#include "platform/Reflection.h"

namespace furtif {

class Footsteps : public Component {
 public:
  static void reflect(Reflector<Footsteps>& r);

  std::string clip = "footstep";
  float volume = 0.45f;
  // At the player's 10 units per second, a step every 0.3 s.
  float stride = 3.0f;
  float teleportDistance = 3.0f;

  float travelled() const { return travelled_; }

 protected:
  void start() override;
  void update() override;

 private:
  Vector3 lastPosition_{0.0f};
  float travelled_ = 0.0f;
};

}  // namespace furtif
