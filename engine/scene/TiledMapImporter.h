// Turns a Tiled map into an ordinary scene document (docs/scene-format.md), which the scene loader
// then loads like any scene file, so every scene rule applies to a map too. The document holds
// the floor and the merged wall boxes, props, the exit under the end section, the guards and
// spawn points as instances of the shared prefabs with their patrol chains, and the prefabs every
// level shares (manager, camera rig, HUD, shots, the player last). What goes where, and how map
// pixels become world units: docs/levels.md, "Levels as Tiled maps".
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/scene/GridRectangles.h"
#include "engine/scene/JsonFile.h"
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

class TiledMapImporter {
 public:
  explicit TiledMapImporter(const TiledMap& map) : map_(map) {}

  // Throws SceneError naming the map's file and the JSON path of what it refuses.
  ImportedMap run();

  // Map pixels (x right, y down) to the ground plane: world (x, z). The map's top-left corner is
  // the origin, one tile is one unit, screen up is world +x and screen right world -z.
  Vector2 groundOf(Vector2 pixel) const;
  // Tiled rotation (degrees clockwise, 0 facing screen up) to a yaw about world y, in [0, 360).
  static float yawOf(float rotation);

 private:
  struct Palette {
    Color floor;
    Color wall;
    Color wallTop;
  };
  struct WallLook {
    std::string side;  // material names
    std::string top;
    float height;
    bool operator==(const WallLook&) const = default;
  };

  void readMapProperties();
  void placeLevel();
  void placeCharacters();
  void readTheme(const std::optional<std::string>& theme);
  void sortObjects();
  void checkObject(const MapObject& object);
  void checkProp(const MapObject& object);
  void checkExit(const MapObject& object);
  void checkNames() const;
  const MapObject* patrolOf(const MapObject& guard) const;
  std::string nameOf(const MapObject& object) const;

  std::vector<GridRectangle> floorRuns();
  std::vector<GridRectangle> wallRuns();
  int lookOf(const TileStyle& tile);
  void checkBoxCount(std::size_t floor, std::size_t walls, std::size_t placed) const;
  Json floorBoxes(const std::vector<GridRectangle>& runs) const;
  Json wallBoxes(const std::vector<GridRectangle>& runs) const;
  Json wallBox(const GridRectangle& cells, const WallLook& look, std::size_t number) const;
  Json props();
  Json endSection();
  Json enemies();
  Json guard(const MapObject& object) const;
  Json patrolChain(const MapObject& object) const;
  void arenaTemplates();
  Json arena();
  Json playerInstance() const;
  Json crosshair() const;
  Json respawn() const;
  Json title() const;

  Json boxAt(const GridRectangle& cells, float y, Json scale) const;
  Json groundPosition(Vector2 pixel, float height) const;
  int materialIndex(const std::string& base, Color color, std::vector<std::string>& names);
  std::string materialNamed(const std::string& base, Color color);
  void addObject(Json object, const std::string& origin);

  const TiledMap& map_;
  ImportedMap out_;
  Json objects_ = Json::array();
  Json materials_ = Json::object();
  Json settings_ = Json::object();
  // Places below the next object added, relative to it, and their map places.
  std::vector<std::pair<std::string, std::string>> pending_;
  Palette palette_{};
  std::optional<Color> floorOverride_, wallOverride_, wallTopOverride_;
  std::optional<std::string> title_;
  std::vector<const MapObject*> guards_, patrols_, props_, exits_, spawns_;
  const MapObject* player_ = nullptr;
  const MapObject* respawn_ = nullptr;
  std::map<std::string, std::string> materialOfColor_;  // "base colour" -> material name
  std::map<std::string, int> materialCount_;            // materials so far, by base name
  std::vector<std::string> floorNames_;                 // floor materials by run value
  std::vector<WallLook> looks_;                         // wall looks by run value
};

// Reads the map `file` (external tilesets inside `assetsRoot`) and imports it.
ImportedMap importTiledMap(const std::filesystem::path& file, const std::filesystem::path& assetsRoot);

// True for a file the scene loader reads as a Tiled map: one ending in ".tmj".
bool isTiledMapFile(const std::filesystem::path& file);

}  // namespace furtif
