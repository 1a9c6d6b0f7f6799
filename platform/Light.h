// A directional light: shines along its object's forward axis.
#pragma once

#include "platform/Component.h"
#include "platform/Math.h"
#include "platform/Reflection.h"

namespace furtif {

class Light : public Component {
 public:
  static void reflect(Reflector<Light>& r);

  Color color{1.0f};
  float intensity = 1.0f;
  // 0..1: how dark a full shadow is.
  float shadowStrength = 0.6f;
};

}  // namespace furtif
