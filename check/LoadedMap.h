// A Tiled map loaded the way the game loads it, for `furtif check`: the scene loader imports the
// map into a scene document and loads the world from it (its navigation mesh baked, its physics
// ready). Beside the world it keeps what leads a world object back to the map object it was made
// from: the import's scene places and the map file as Tiled saved it, for the objects' names.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "bot/WalkGrid.h"
#include "engine/scene/JsonFile.h"
#include "engine/scene/TiledMapImporter.h"
#include "platform/World.h"

namespace furtif {

class GameObject;
class Preferences;

namespace check {

// A map object: its place in the map file ("layers[2].objects[3]") and the name Tiled shows.
struct MapObjectId {
  std::string place;
  std::string name;
};

class LoadedMap {
 public:
  // Throws SceneError naming the map, the place and the fault when the game refuses the map.
  // `index` is the map's place in the build list, -1 for a map given by its path.
  LoadedMap(const std::filesystem::path& file, int index, const std::vector<SceneEntry>& buildList,
            const std::filesystem::path& assets);
  ~LoadedMap();
  LoadedMap(const LoadedMap&) = delete;
  LoadedMap& operator=(const LoadedMap&) = delete;

  World& world() { return *world_; }
  // The floor as the bot plans on it, taken once the map is loaded (walls and floors stand still).
  const bot::WalkGrid& walkGrid() const { return walkGrid_; }
  const std::filesystem::path& file() const { return file_; }

  // The map object `object` (or the nearest of its parents) was made from; empty place when it
  // comes from no map object (the shared prefabs, the level's floor and walls).
  MapObjectId mapObjectOf(const GameObject& object) const;
  // The name of the map object at `place` (or of the nearest object above it), "" if none.
  std::string nameAt(const std::string& place) const;
  // Where the map put `object` on the ground plane (world x, z): the position the import gave
  // it, before anything moved it (a guard's agent steps onto the navigation mesh at load).
  Vector2 placedAt(const GameObject& object) const;

 private:
  void recordScenePlaces();

  std::filesystem::path file_;
  Json map_;
  ImportedMap imported_;
  std::filesystem::path store_;
  std::unique_ptr<Preferences> prefs_;
  std::unique_ptr<World> world_;
  std::unordered_map<const GameObject*, std::string> scenePlaces_;
  bot::WalkGrid walkGrid_;
};

// The name of the map object at `place` in the map document `map` (or of the nearest object
// above the place), "" if none.
std::string nameInMap(const Json& map, const std::string& place);

}  // namespace check
}  // namespace furtif
