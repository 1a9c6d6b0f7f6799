// A UI picture: a sprite drawn over its RectTransform's rectangle, tinted by its colour.
// Without a sprite the rectangle is filled with the colour.
#pragma once

#include "platform/Reflection.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/Sprite.h"

namespace furtif {

class Image : public Graphic {
 public:
  static void reflect(Reflector<Image>& r);

  SpriteRef sprite;
  // Letterbox the sprite inside the rectangle instead of stretching it.
  bool preserveAspect = false;
};

}  // namespace furtif
