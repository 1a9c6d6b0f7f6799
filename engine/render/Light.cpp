/*
 * Registers the light's colour, intensity and shadow strength with the reflector.
 */
#include "platform/Light.h"

namespace furtif {

void Light::reflect(Reflector<Light>& r) {
  r.field("color", &Light::color);
  r.field("intensity", &Light::intensity);
  r.field("shadowStrength", &Light::shadowStrength);
}

FURTIF_COMPONENT(Light)

}  // namespace furtif
