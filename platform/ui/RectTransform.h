// Layout rectangle of a UI element, working with its object's Transform.
//
// The Transform stays the one truth for where the element is: the anchored position is read
// from and written to the Transform's local position, so code may move an element through
// either. The parent rectangle is that of the parent's RectTransform, or of the parent's
// Canvas. Anchors and pivot are fractions (0..1) of the parent's and of the element's own
// rectangle; sizes are in canvas units; world values are screen pixels under a screen-space
// canvas.
//
// An anchored position given in a scene file (or set before the element is created) is applied
// when the element is created; it then replaces the x and y of the object's own "position".
// Without one, the element stays where its Transform puts it, and a resize before it is
// first shown keeps that place relative to its anchors.
#pragma once

#include <array>

#include "platform/Component.h"
#include "platform/Math.h"
#include "platform/Reflection.h"
#include "platform/ui/Rect.h"

namespace furtif {

class Canvas;

class RectTransform : public Component {
 public:
  Vector2 anchorMin{0.5f};
  Vector2 anchorMax{0.5f};
  Vector2 pivot{0.5f};
  // Size minus the part the anchors stretch over the parent, canvas units.
  Vector2 sizeDelta{100.0f};

  // The pivot's offset from the anchor reference point, canvas units.
  Vector2 anchoredPosition() const;
  void setAnchoredPosition(Vector2 position);

  // Width and height, canvas units.
  Vector2 size() const;
  // This element's rectangle in its own local space (the pivot at the origin).
  Rect rect() const;
  // The parent's rectangle in the parent's local space; empty when no UI parent.
  Rect parentRect() const;
  // Corners in world space (screen pixels under a screen-space canvas): lower-left,
  // upper-left, upper-right, lower-right.
  std::array<Vector3, 4> worldCorners() const;
  // Axis-aligned bounds of the world corners.
  Rect worldRect() const;
  bool containsScreenPoint(Vector2 point) const { return worldRect().contains(point); }

  // The nearest canvas on this object or its ancestors, or null.
  Canvas* canvas() const;

 protected:
  void awake() override;

 private:
  Vector2 pending_{0.0f};
  bool hasPending_ = false;
  bool placed_ = false;
};

}  // namespace furtif
