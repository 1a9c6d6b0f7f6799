// An axis-aligned rectangle in screen pixels or canvas units: lower-left corner and size.
#pragma once

#include "platform/Component.h"  // Reflection.h needs the complete type
#include "platform/Math.h"
#include "platform/Reflection.h"

namespace furtif {

struct Rect {
  float x = 0.0f;
  float y = 0.0f;
  float width = 0.0f;
  float height = 0.0f;

  Vector2 min() const { return {x, y}; }
  Vector2 max() const { return {x + width, y + height}; }
  Vector2 size() const { return {width, height}; }
  Vector2 center() const { return {x + width * 0.5f, y + height * 0.5f}; }
  // Lower and left edges inside, upper and right edges outside.
  bool contains(Vector2 point) const {
    return point.x >= x && point.x < x + width && point.y >= y && point.y < y + height;
  }
  friend bool operator==(const Rect&, const Rect&) = default;
};

// Scene files: {"x": 0, "y": 0, "width": 10, "height": 5} or [x, y, width, height].
void readField(const Json& in, Rect& out, FieldReader&);
void writeField(const Rect& in, Json& out);

}  // namespace furtif
