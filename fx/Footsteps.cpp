/*
 * Sums ground movement between frames and plays the clip at the object's position when the sum
 * reaches a stride, at most once per frame.
 */
#include "fx/Footsteps.h"

#include <cmath>

#include "platform/Audio.h"
#include "platform/Transform.h"
#include "platform/World.h"

namespace furtif {

void Footsteps::reflect(Reflector<Footsteps>& r) {
  r.field("clip", &Footsteps::clip);
  r.field("volume", &Footsteps::volume);
  r.field("stride", &Footsteps::stride);
  r.field("teleportDistance", &Footsteps::teleportDistance);
  r.state("travelled", &Footsteps::travelled_);
  r.check([](const Footsteps& f) -> std::string {
    if (!(f.stride > 0.0f) || !std::isfinite(f.stride)) return "Footsteps needs a stride above 0";
    return {};
  });
}

// Keeps the first update from measuring a move from the world origin.
void Footsteps::start() { lastPosition_ = transform().position(); }

void Footsteps::update() {
  const Vector3 now = transform().position();
  const float moved = hypotenuse(now.x - lastPosition_.x, now.z - lastPosition_.z);
  // Stored before the teleport exit, so a jump is not measured again next frame.
  lastPosition_ = now;
  if (moved > teleportDistance) {
    travelled_ = 0.0f;
    return;
  }
  travelled_ += moved;
  if (travelled_ < stride) return;
  // Keeps the overshoot: at stride 3, a sum of 3.2 leaves 0.2.
  travelled_ = std::fmod(travelled_, stride);
  if (Audio* audio = world().findService<Audio>()) audio->playClipAtPoint(clip, now, volume);
}

FURTIF_COMPONENT(Footsteps)

}  // namespace furtif
