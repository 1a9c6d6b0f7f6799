// The noise of the player's shots, shown: a ring on the floor at the shot that grows to the
// distance the noise carried (the guards inside it heard it) over `seconds` and fades, none for
// a silent weapon (radius 0). On the player, beside its PlayerBehavior. Display only.
#pragma once

#include <memory>
#include <span>
#include <vector>

#include "platform/Component.h"
#include "platform/Material.h"
#include "platform/MeshRenderer.h"
#include "platform/Reflection.h"
#include "player/PlayerBehavior.h"

namespace furtif {

class NoiseRings : public Component {
 public:
  static void reflect(Reflector<NoiseRings>& r);

  float seconds = 0.4f;
  // Height of the rings over the player's origin: they lie on the floor with the view cones.
  float heightOverPlayer = -0.95f;

  struct Ring {
    Vector3 centre{0.0f};
    float radius = 0.0f;  // what the noise carried to
    float age = 0.0f;     // scaled seconds since the shot
    // Radius drawn at `age`: easing out to `radius`.
    float grown(float seconds) const;
  };
  std::span<const Ring> rings() const { return rings_; }

 protected:
  void start() override;
  void update() override;

 private:
  struct Look {
    std::shared_ptr<Mesh> rim = std::make_shared<Mesh>();
    std::shared_ptr<Mesh> fill = std::make_shared<Mesh>();
    std::shared_ptr<Material> rimMaterial = std::make_shared<Material>("NoiseRim");
    std::shared_ptr<Material> fillMaterial = std::make_shared<Material>("NoiseFill");
  };
  void noticeNewNoise();
  void draw(const Ring& ring, Look& look);

  Ref<PlayerBehavior> player_;
  long long noisesSeen_ = 0;
  std::vector<Ring> rings_;
  // One per ring drawn at once, kept for the next rings.
  std::vector<Look> looks_;
};

}  // namespace furtif
