// The custom properties of a Tiled map, layer, object or tile
// (`"properties": [{"name": "weapon", "type": "string", "value": "rifle"}, ...]`), read with their
// types checked: a property of the wrong type, an unknown name or an unknown choice is refused at
// its JSON path.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/scene/TiledJson.h"
#include "platform/Math.h"

namespace furtif {

struct TiledProperty {
  std::string name;
  std::string type;  // string, int, float, bool, color, file, object, class
  Json value;
  std::string where;
};

class TiledProperties {
 public:
  TiledProperties() : json_("") {}
  // Reads `owner["properties"]`, if any; `where` is the owner's path.
  static TiledProperties read(const Json& owner, const std::string& where, const TiledJson& json);

  // Refuses any property whose name is not in `known`; `owner` names whose they are in the
  // message ("a Guard", "the map").
  void allowOnly(std::initializer_list<std::string_view> known, std::string_view owner) const;
  void allowOnly(const std::vector<std::string>& known, std::string_view owner) const;

  // Each reads nothing when the property is absent and refuses a value of another type.
  std::optional<std::string> text(std::string_view name) const;
  // A float or int property.
  std::optional<double> number(std::string_view name) const;
  // A colour property, "#AARRGGBB" or "#RRGGBB"; an empty one (no colour chosen) reads nothing.
  std::optional<Color> color(std::string_view name) const;
  // An object property: the id of the object it names (0 is none, read as nothing).
  std::optional<std::int64_t> object(std::string_view name) const;
  // A string property that must be one of `choices`: its index; `absent` when not set.
  int choice(std::string_view name, std::initializer_list<std::string_view> choices, int absent) const;
  int choice(std::string_view name, const std::vector<std::string>& choices, int absent) const;
  // A bool property.
  std::optional<bool> flag(std::string_view name) const;

  const TiledProperty* find(std::string_view name) const;
  const std::vector<TiledProperty>& all() const { return list_; }
  // Where a property stands in its file: its own path, or `fallback` when it is absent.
  std::string placeOf(std::string_view name, const std::string& fallback) const;

 private:
  const TiledProperty* typed(std::string_view name, std::initializer_list<std::string_view> types) const;

  TiledJson json_;
  std::vector<TiledProperty> list_;
};

// "#AARRGGBB" or "#RRGGBB" as RGBA in 0..1; nothing for any other text.
std::optional<Color> parseTiledColor(std::string_view text);
// A colour as scene files write it: [r, g, b, a].
Json colorJson(Color color);
// "a Guard", "an Exit": how messages name one of a kind.
std::string withArticle(const std::string& word);

}  // namespace furtif
