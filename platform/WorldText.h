// A label that stands at its object's place in the world and always faces the camera: text of a
// fixed size on the screen whatever the camera's zoom, on an optional round backdrop, drawn over
// the scene so that nothing in the world hides it. Headless runs keep the fields; the front end
// draws it.
#pragma once

#include <string>

#include "platform/Component.h"
#include "platform/Math.h"
#include "platform/Reflection.h"

namespace furtif {

class WorldText : public Component {
 public:
  static void reflect(Reflector<WorldText>& r);
  static constexpr float largestPixelSize = 256.0f;

  std::string text;  // UTF-8; empty draws nothing, backdrop included
  Color color{1.0f};
  float pixelSize = 24.0f;  // height of the text's line, screen pixels
  // A disc behind the text, a little wider than the text's line; a transparent one (alpha 0)
  // is not drawn. `rim` is its edge.
  Color backdrop{0.0f};
  Color rim{0.0f, 0.0f, 0.0f, 0.0f};
  // Screen pixels from the object's place on the screen to the label's centre (y up).
  Vector2 screenOffset{0.0f};

 protected:
  bool hasFrameSteps() const override { return false; }
};

}  // namespace furtif
