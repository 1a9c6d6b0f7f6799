// A UI text label drawn inside its RectTransform's rectangle (DejaVu Sans in the front end,
// so French accents show).
#pragma once

#include <string>

#include "platform/Reflection.h"
#include "platform/ui/Graphic.h"

namespace furtif {

// Where the text sits in its rectangle.
enum class TextAnchor {
  UpperLeft = 0, UpperCenter = 1, UpperRight = 2,
  MiddleLeft = 3, MiddleCenter = 4, MiddleRight = 5,
  LowerLeft = 6, LowerCenter = 7, LowerRight = 8,
};

class Text : public Graphic {
 public:
  static void reflect(Reflector<Text>& r);

  std::string text;
  // Height of a line, canvas units.
  int fontSize = 14;
  TextAnchor alignment = TextAnchor::MiddleCenter;
};

}  // namespace furtif
