// Turns a Tiled map into an ordinary scene document (docs/scene-format.md), which the scene loader
// then loads like any scene file, so every scene rule applies to a map too. The importer knows
// Tiled: tile layers become floor and wall boxes (engine/scene/TileBoxes.h), each object becomes
// the scene objects its class stands for, its properties the fields they set. What the classes
// and properties mean, and the order of the scene, is the game's map vocabulary
// (engine/scene/MapVocabulary.h), read from the assets. docs/levels.md, "Levels as Tiled maps".
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/scene/JsonFile.h"
#include "engine/scene/MapVocabulary.h"
#include "engine/scene/TiledMap.h"

namespace furtif {

struct ImportedMap {
  Json scene;
  // Places in `scene` ("objects[5].children[2]") and the map places they were made from
  // ("layers[2].objects[0]").
  std::map<std::string, std::string> origins;

  // The map place behind a place of the scene: that of its longest recorded prefix.
  std::string mapPlaceOf(const std::string& scenePlace) const;
};

class MapValues;
class ObjectValues;
class TileBoxes;
struct TileColors;
class MapWideValues;
struct LayoutEntry;

class TiledMapImporter {
 public:
  TiledMapImporter(const TiledMap& map, const MapVocabulary& vocabulary);
  ~TiledMapImporter();

  // Throws SceneError naming the map's file and the JSON path of what it refuses (or the
  // vocabulary's file, for a template that does not fit the object).
  ImportedMap run();

  // Map pixels (x right, y down) to the ground plane: world (x, z). The map's top-left corner is
  // the origin, one tile is one unit, screen up is world +x and screen right world -z.
  Vector2 groundOf(Vector2 pixel) const;

  // For the values of templates.
  const TiledMap& map() const { return map_; }
  const MapVocabulary& vocabulary() const { return vocabulary_; }
  const ObjectValues* valuesOfId(std::int64_t id) const;
  const ObjectValues* singleOf(std::string_view className) const;

 private:
  struct Placed {
    const MapObject* object;
    const ClassRule* rule;
    std::unique_ptr<ObjectValues> values;
  };

  void checkMapProperties();
  TileColors tileColors() const;
  void sortObjects();
  void checkObject(const MapObject& object, const ClassRule& rule);
  void checkCounts() const;
  void assignPaths(const std::vector<LayoutEntry>& entries, const std::string& parent);
  void checkNames(const std::vector<LayoutEntry>& entries) const;
  void writeSettings();
  void writeTemplates();
  Json layoutObjects(const std::vector<LayoutEntry>& entries, const std::string& place, bool top);
  void placeEntry(const LayoutEntry& entry, Json& into, const std::string& place, bool top);
  Json objectOf(const Placed& placed, const ClassRule& rule, const ObjectValues& values);
  Json pointChain(const Placed& placed, const ObjectValues& values) const;
  Json fill(const Json& pattern, const MapValues& values, const std::string& vocabularyPlace) const;
  std::vector<const Placed*> objectsOf(const std::string& className) const;
  void record(const std::string& place, const std::string& origin);
  void checkBoxCount(std::size_t tiles, std::size_t solid) const;

  const TiledMap& map_;
  const MapVocabulary& vocabulary_;
  std::unique_ptr<MapWideValues> mapValues_;
  std::vector<Placed> placed_;  // in map order
  std::map<std::int64_t, const Placed*> byId_;
  const TileBoxes* tiles_ = nullptr;  // while the scene is written
  ImportedMap out_;
  Json materials_ = Json::object();
};

// Reads the map `file` (external tilesets inside `assetsRoot` or beside the map) and imports it
// with the vocabulary of `assetsRoot`.
ImportedMap importTiledMap(const std::filesystem::path& file, const std::filesystem::path& assetsRoot);
// The same with a vocabulary already read.
ImportedMap importTiledMap(const std::filesystem::path& file, const std::filesystem::path& assetsRoot,
                           const MapVocabulary& vocabulary);

// True for a file the scene loader reads as a Tiled map: one ending in ".tmj".
bool isTiledMapFile(const std::filesystem::path& file);

}  // namespace furtif
