/*
 * Lists the text component's fields by name and attaches a check that rejects a size out of range.
 */
#include "platform/WorldText.h"

#include <cmath>

namespace furtif {

void WorldText::reflect(Reflector<WorldText>& r) {
  r.field("text", &WorldText::text);
  r.field("color", &WorldText::color);
  r.field("pixelSize", &WorldText::pixelSize);
  r.field("backdrop", &WorldText::backdrop);
  r.field("rim", &WorldText::rim);
  r.field("screenOffset", &WorldText::screenOffset);
  r.check([](const WorldText& t) -> std::string {
    // Written as a negation so that NaN, which fails both comparisons, is refused too.
    if (!(t.pixelSize > 0.0f && t.pixelSize <= largestPixelSize)) return "WorldText needs a pixelSize above 0 and at most 256";
    return {};
  });
}

FURTIF_COMPONENT(WorldText)

}  // namespace furtif
