// Fills a template of a map vocabulary (a piece of scene document) with the values of one map
// object, or of the map itself:
// - "=EXPRESSION" becomes the number it works out to (engine/scene/MapExpression.h);
// - a text that is one reference, "{weapon.guard}", becomes the referenced value as it is (a
//   number stays a number, a colour an array);
// - references inside a longer text, "N{index}", are written into it as text;
// - a value referring to something the object leaves unset is left out with its key (an
//   optional field stays the prefab's), and one referring to nothing (null, as a patrol's last
//   node has no next) becomes null.
// Keys are filled like texts. Faults throw MapTemplateError naming the reference.
#pragma once

#include <optional>
#include <stdexcept>
#include <string_view>

#include "engine/scene/JsonFile.h"
#include "engine/scene/MapExpression.h"

namespace furtif {

class MapTemplateError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// What a template may refer to.
class MapValues {
 public:
  virtual ~MapValues() = default;
  // The value of a reference; nothing when the object leaves it unset; throws
  // MapTemplateError for a name it does not know.
  virtual std::optional<Json> value(std::string_view reference) const = 0;
  // The number a name stands for in an expression, or nothing.
  std::optional<float> number(std::string_view name) const;
};

// Throws MapTemplateError (a MapExpressionError is turned into one).
std::optional<Json> fillMapTemplate(const Json& pattern, const MapValues& values);

}  // namespace furtif
