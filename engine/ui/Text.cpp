/*
 * Registers a graphic component that adds a string, its font size and its alignment.
 */
#include "platform/ui/Text.h"

namespace furtif {

void Text::reflect(Reflector<Text>& r) {
  reflectGraphic(r);
  r.field("text", &Text::text);
  r.field("fontSize", &Text::fontSize);
  r.field("alignment", &Text::alignment);
}

FURTIF_COMPONENT(Text)

}  // namespace furtif
