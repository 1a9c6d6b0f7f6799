/*
 * Converts rectangles from and to JSON, reading either a four-number array or an object with named
 * sides, and writing the object.
 */
#include "platform/ui/Rect.h"

#include <nlohmann/json.hpp>
#include "platform/Quote.h"

namespace furtif {

void readField(const Json& in, Rect& out, FieldReader& reader) {
  // Read into a local so that an error part-way leaves `out` untouched.
  Rect r;
  if (in.is_array()) {
    if (in.size() != 4) throw FieldError("a rectangle is [x, y, width, height]");
    readField(in[0], r.x, reader);
    readField(in[1], r.y, reader);
    readField(in[2], r.width, reader);
    readField(in[3], r.height, reader);
  } else if (in.is_object()) {
    // Keys may come in any order, and those left out keep the default of Rect.
    for (const auto& [key, value] : in.items()) {
      if (key == "x") readField(value, r.x, reader);
      else if (key == "y") readField(value, r.y, reader);
      else if (key == "width") readField(value, r.width, reader);
      else if (key == "height") readField(value, r.height, reader);
      else throw FieldError("unknown key " + quoteText(key) + " in a rectangle (known: x, y, width, height)");
    }
  } else {
    throw FieldError("a rectangle is {\"x\", \"y\", \"width\", \"height\"} or [x, y, width, height]");
  }
  out = r;
}

void writeField(const Rect& in, Json& out) {
  out = Json{{"x", in.x}, {"y", in.y}, {"width", in.width}, {"height", in.height}};
}

}  // namespace furtif
