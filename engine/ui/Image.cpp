/*
 * Registers a graphic component that adds a sprite and an aspect setting.
 */
#include "platform/ui/Image.h"

namespace furtif {

void Image::reflect(Reflector<Image>& r) {
  reflectGraphic(r);
  r.field("sprite", &Image::sprite);
  r.field("preserveAspect", &Image::preserveAspect);
}

FURTIF_COMPONENT(Image)

}  // namespace furtif
