// A surface description shared by the renderers that use it. Colour properties by name; the
// game uses "_Color". Scene files define materials by name (docs/scene-format.md).
#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "platform/Math.h"

namespace furtif {

class Material {
 public:
  explicit Material(std::string name = "Material", Color color = Color(1.0f)) : name_(std::move(name)) {
    colors_["_Color"] = color;
  }

  const std::string& name() const { return name_; }
  Color color() const { return getColor("_Color"); }
  void setColor(Color color) { setColor("_Color", color); }
  // An unknown property reads white.
  Color getColor(std::string_view property) const;
  void setColor(std::string_view property, Color color) { colors_[std::string(property)] = color; }
  bool hasProperty(std::string_view property) const { return colors_.find(property) != colors_.end(); }
  // Transparent materials are alpha-blended by the renderer.
  bool transparent() const { return color().a < 0.999f; }

 private:
  std::string name_;
  std::map<std::string, Color, std::less<>> colors_;
};

inline Color Material::getColor(std::string_view property) const {
  auto it = colors_.find(property);
  return it == colors_.end() ? Color(1.0f) : it->second;
}

}  // namespace furtif
