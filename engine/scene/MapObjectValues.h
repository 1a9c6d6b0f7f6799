// What the vocabulary's templates refer to: the map's properties and its single objects
// ("{title}", "=Player.x"), one map object ("{name}", "{path}", "=x", "=sizeX", its properties
// and the class's worked-out values), and one point of a line ("{index}", "{next:index}").
#pragma once

#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "engine/scene/MapPropertyReader.h"
#include "engine/scene/MapTemplate.h"

namespace furtif {

class TiledMapImporter;

class MapWideValues : public MapValues {
 public:
  explicit MapWideValues(const TiledMapImporter& importer);
  std::optional<Json> value(std::string_view reference) const override;
  const MapPropertyReader& properties() const { return properties_; }

 private:
  const TiledMapImporter& importer_;
  MapPropertyReader properties_;
};

class ObjectValues : public MapValues {
 public:
  // `rule` is the class whose values and template apply: the object's own, or that of a class
  // it stands in for.
  ObjectValues(const TiledMapImporter& importer, const MapObject& object, const ClassRule& rule);
  std::optional<Json> value(std::string_view reference) const override;

  const MapObject& object() const { return object_; }
  const MapPropertyReader& properties() const { return properties_; }
  // Its name in the scene: the map's, or the class and the id.
  std::string name() const;
  const std::string& path() const { return path_; }
  void setPath(std::string path) { path_ = std::move(path); }

 private:
  std::optional<Json> builtIn(std::string_view name) const;
  std::optional<Json> workedOut(std::string_view name) const;

  const TiledMapImporter& importer_;
  const MapObject& object_;
  const ClassRule& rule_;
  MapPropertyReader properties_;
  std::string path_;
  mutable std::set<std::string, std::less<>> working_;  // values being worked out, against cycles
};

class PointValues : public MapValues {
 public:
  PointValues(const TiledMapImporter& importer, const ObjectValues& owner, std::size_t index);
  std::optional<Json> value(std::string_view reference) const override;

 private:
  const TiledMapImporter& importer_;
  const ObjectValues& owner_;
  std::size_t index_;
};

}  // namespace furtif
