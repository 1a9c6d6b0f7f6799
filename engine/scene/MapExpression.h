// The arithmetic a map vocabulary writes in its templates ("=max(height, 2.5) / 2"): numbers,
// names, + - * /, unary minus, parentheses and a few functions. Worked in single precision, as
// the scene's fields are, so that a value written by a template is the one code would compute.
#pragma once

#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace furtif {

class MapExpressionError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Resolves a name ("x", "Player.rotation", "prop.height") to its number, or nothing if it has none.
using MapNameLookup = std::function<std::optional<float>(std::string_view name)>;

// Throws MapExpressionError naming the fault (an unknown name or function, a syntax error, a
// result that is not finite). Functions: max(a, b), min(a, b), cosd(deg), sind(deg), and
// yaw(deg), a Tiled rotation turned into a yaw about world y in [0, 360).
float evaluateMapExpression(std::string_view text, const MapNameLookup& lookup);

// Tiled rotation (degrees clockwise, 0 facing screen up) to a yaw about world y, in [0, 360):
// screen up is world +x, yaw 90.
float tiledRotationToYaw(float rotation);

}  // namespace furtif
