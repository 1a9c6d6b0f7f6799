// The properties of one map object (or of the map) read against the vocabulary's rules: unknown
// names, wrong types, unknown choices, values out of range and missing required ones are refused
// at their place in the map; a value a template asks for is given as scene data.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/scene/JsonFile.h"
#include "engine/scene/MapTemplate.h"
#include "engine/scene/MapVocabulary.h"
#include "engine/scene/TiledMap.h"

namespace furtif {

class MapPropertyReader {
 public:
  // `owner` names whose properties they are in messages ("a Guard", "the map"); `where` is the
  // owner's place, for faults about a property that is missing.
  MapPropertyReader(const TiledProperties& properties, const std::vector<PropertyRule>& rules, std::string owner,
                    std::string where, TiledJson map);

  // Refuses what the rules do not allow; `objectNamed` finds a map object by id for object
  // properties (nullptr when there is none).
  void check(const std::function<const MapObject*(std::int64_t)>& objectNamed) const;

  // The value of a reference whose first part is one of the rules' properties ("weapon",
  // "weapon.guard", "idle.index", "patrol.path"); nothing when the property is unset and has no
  // default. `defaults` fills a default written as a template; `objectPath` gives the scene path
  // of an object property's object. Returns false when `reference` names no property.
  bool lookUp(std::string_view reference, const MapValues& defaults,
              const std::function<std::optional<Json>(std::int64_t id, std::string_view part)>& objectPart,
              std::optional<Json>& out) const;

  const PropertyRule* ruleOf(std::string_view name) const;
  // The set value as the map gives it (typed), or nothing.
  std::optional<Json> raw(const PropertyRule& rule) const;

 private:
  void checkOne(const PropertyRule& rule, const std::function<const MapObject*(std::int64_t)>& objectNamed) const;
  std::optional<Json> valueOf(const PropertyRule& rule, const MapValues& defaults) const;

  const TiledProperties& properties_;
  const std::vector<PropertyRule>& rules_;
  std::string owner_;
  std::string where_;
  TiledJson map_;
};

}  // namespace furtif
