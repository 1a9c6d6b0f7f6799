// The UI as the front end sees it in one frame: every graphic (image or text) under an active
// screen-space canvas, in draw order (canvases by sorting order, then each canvas's tree depth
// first, parents before children). Drawing walks it forward; hit tests walk it backward.
#pragma once

#include <vector>

#include "platform/Object.h"
#include "platform/UI.h"
#include "platform/World.h"

namespace furtif::front {

// A graphic, or a button or drop-down that has no graphic of its own (it still catches taps).
struct UiElement {
  Ref<Graphic> graphic;
  Ref<Component> control;
  Rect screenRect;     // pixels, origin lower-left
  float pixelsPerUnit;  // screen pixels per canvas unit at this element
};

std::vector<UiElement> collectUi(World& world);

}  // namespace furtif::front
