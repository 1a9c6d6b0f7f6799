// A screen-space UI canvas: the root of a tree of RectTransforms drawn over the game view.
//
// Its world coordinates are screen pixels: the canvas stands at the screen's centre, its size
// delta is the screen size divided by its scale factor and its world scale is that factor, so
// a UI element's world position is its pixel position (origin lower-left, y up). The canvas
// lays itself out when it is created and again whenever the screen size changes; its
// elements keep their anchored positions through a relayout.
#pragma once

#include "platform/Component.h"
#include "platform/Math.h"
#include "platform/Reflection.h"
#include "platform/ui/Rect.h"

namespace furtif {

class Canvas : public Component {
 public:
  static void reflect(Reflector<Canvas>& r);

  // Screen pixels per canvas unit. Ignored while referenceHeight is set.
  float scaleFactor = 1.0f;
  // When above 0, the scale factor follows the screen: screen height / referenceHeight, so the
  // canvas is referenceHeight units high; on a screen narrower than it is high (a phone held
  // upright) the width decides instead and the canvas is referenceHeight units wide: a phone
  // shows the UI at one size whichever way it is held, and layouts made for landscape fit
  // across it.
  float referenceHeight = 0.0f;
  // Canvases are drawn in ascending order (later ones on top), ties in creation order.
  int sortingOrder = 0;

  // The scale factor in use (pixels per canvas unit).
  float effectiveScaleFactor() const;
  // Screen size / scale factor, canvas units. Lays the canvas out first if it never was.
  Vector2 sizeDelta() const;
  // The canvas rectangle in its own local space (centred on its origin), canvas units.
  Rect rect() const { Vector2 s = sizeDelta(); return {-0.5f * s.x, -0.5f * s.y, s.x, s.y}; }

  // Follows the current screen; keeps every element's anchored position. Engine-driven.
  void refreshLayout();

 protected:
  void awake() override;

 private:
  void placeOnScreen(Vector2 screenSize, float factor);

  bool laidOut_ = false;
  Vector2 screenSize_{0.0f};
  float factor_ = 1.0f;
  Vector2 size_{0.0f};
};

}  // namespace furtif
