// What a game's Tiled maps mean, read from its assets (`levels/vocabulary.json`, beside the
// shared tileset, with the named colours of the file it names as its palette): the enums its
// properties choose from, the properties a map and each object class may hold, the scene
// objects each class becomes, how floor and wall tiles are dressed, and the order of the scene
// the importer writes. The engine reads Tiled; this file says what the game's objects are.
// docs/levels.md, "The map vocabulary".
#pragma once

#include <filesystem>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/scene/JsonFile.h"
#include "engine/scene/TiledMap.h"

namespace furtif {

// Choices of an enum property, in order (their index is what an "{x.index}" writes); each is an
// object holding "value" and the attributes templates may read ("{weapon.guard}").
struct MapEnum {
  std::string name;
  std::vector<Json> values;

  int indexOf(std::string_view value) const;  // -1 when it is not one of them
  std::vector<std::string> names() const;
};

struct PropertyRule {
  std::string name;
  // "string", "int", "float", "bool", "color", "object", "scene", or an enum's name.
  std::string type;
  const MapEnum* choices = nullptr;
  Json fallback;  // the value when unset (a template, as "{prop.height}"); null when none
  bool required = false;
  std::vector<std::pair<std::string, std::string>> requiredWhen;  // property, value
  std::optional<double> above;
  std::optional<double> atMost;
  std::string objectClass;  // object properties: the class of the object named
  std::string setting;      // map properties: the scene setting it sets ("navigation.cellSize")
  std::string about;
};

enum class ObjectCount { Many, One, AtMostOne };

struct ClassRule {
  std::string name;
  std::string about;
  std::string where;  // in the vocabulary file
  std::vector<MapShape> shapes;
  ObjectCount count = ObjectCount::Many;
  bool named = false;  // its name becomes a part of object paths
  bool solid = false;  // it makes a collider, counted against the map's box limit
  std::vector<PropertyRule> properties;
  Json values = Json::object();  // name -> "=EXPRESSION", worked out per object
  Json materials;                // template of the scene materials it brings, or null
  Json object;                   // template of the scene object it becomes
  std::string templatesBy;       // an enum property: one scene template per value in use...
  Json templatePattern;          // ...filled from this
  std::size_t minPoints = 0;
  Json pointObject;  // polylines and polygons: the child each point becomes, or null

  const PropertyRule* property(std::string_view name) const;
};

// One entry of the scene's object list.
struct LayoutEntry {
  std::string where;
  std::string group;  // a group object of this name holding what follows; empty for none
  bool active = true;
  Json object;                       // a fixed object, or the one a map property brings
  std::string property;              // the map property whose value brings `object`
  std::vector<std::string> classes;  // the map objects of these classes, in this order
  std::string otherwise;             // the class whose single object stands in when none is there
  bool omitWhenEmpty = false;
  std::string tiles;  // "floor" or "walls": the boxes of those tiles
  std::vector<LayoutEntry> children;
};

struct TileDressing {
  std::string material;  // base name: "LevelFloor" makes LevelFloor1, LevelFloor2...
  float thickness = 0.0f;
  Json override;  // template of a colour that replaces every tile's (a map property), or of nothing
  Json fallback;  // template of the colour of tiles that give none (a theme's)
};

struct TileRules {
  TileDressing floor;
  TileDressing walls;
  TileDressing wallTops;
  std::string wallTag;
};

class MapVocabulary {
 public:
  // `<assets>/levels/vocabulary.json`. Throws SceneError naming the file and the JSON path.
  static MapVocabulary read(const std::filesystem::path& assetsRoot);
  static std::filesystem::path fileIn(const std::filesystem::path& assetsRoot);
  // Rules point at the enums they choose from: moved, never copied.
  MapVocabulary(MapVocabulary&&) = default;
  MapVocabulary(const MapVocabulary&) = delete;
  MapVocabulary& operator=(const MapVocabulary&) = delete;

  const std::filesystem::path& file() const { return file_; }
  const std::vector<MapEnum>& enums() const { return enums_; }
  const std::vector<ClassRule>& classes() const { return classes_; }
  const ClassRule* classNamed(std::string_view name) const;
  const std::vector<PropertyRule>& mapProperties() const { return mapProperties_; }
  const TileRules& tiles() const { return tiles_; }
  const Json& sceneTemplates() const { return sceneTemplates_; }
  const std::vector<LayoutEntry>& layout() const { return layout_; }

 private:
  explicit MapVocabulary(std::filesystem::path file) : file_(std::move(file)) {}
  void resolvePalette(Json& root);
  void readEnums(const Json& root);
  std::vector<PropertyRule> readProperties(const Json& list, const std::string& where) const;
  PropertyRule readProperty(const std::string& name, const Json& rule, const std::string& where) const;
  void readClasses(const Json& root);
  ClassRule readClass(const std::string& name, const Json& rule, const std::string& where) const;
  void readTiles(const Json& root);
  TileDressing readDressing(const Json& rule, const std::string& where) const;
  std::vector<LayoutEntry> readLayout(const Json& list, const std::string& where) const;
  LayoutEntry readEntry(const Json& entry, const std::string& where) const;
  void checkLayoutClasses(const std::vector<LayoutEntry>& entries) const;
  void onlyKeys(const Json& object, const std::string& where, std::initializer_list<const char*> keys) const;
  [[noreturn]] void fail(const std::string& where, const std::string& fault) const;

  std::filesystem::path file_;
  std::vector<MapEnum> enums_;
  std::vector<ClassRule> classes_;
  std::vector<PropertyRule> mapProperties_;
  TileRules tiles_;
  Json sceneTemplates_ = Json::array();
  std::vector<LayoutEntry> layout_;
};

}  // namespace furtif
