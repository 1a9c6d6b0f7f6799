// A map's floor and wall tiles as the few boxes the scene holds: runs of equal tiles merged into
// rectangles (engine/scene/GridRectangles.h), one material per distinct colour, the walls'
// collider with its sides and, just above, its top. Names and thicknesses come from the map
// vocabulary's tile rules.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/scene/GridRectangles.h"
#include "engine/scene/JsonFile.h"
#include "engine/scene/MapVocabulary.h"
#include "engine/scene/TiledMap.h"

namespace furtif {

// The colours a map's tiles take: the map's override, else the tile's own, else the fallback.
struct TileColors {
  std::optional<Color> floorOverride, wallOverride, wallTopOverride;
  Color floor, wall, wallTop;
};

class TileBoxes {
 public:
  // Throws SceneError when the map has no floor tile.
  TileBoxes(const TiledMap& map, const TileRules& rules, const TileColors& colors);

  std::size_t count() const { return floorRuns_.size() + wallRuns_.size(); }
  Json floorBoxes() const;
  Json wallBoxes() const;
  // The materials the boxes use, by name.
  const Json& materials() const { return materials_; }

 private:
  struct WallLook {
    std::string side;  // material names
    std::string top;
    float height;
    bool operator==(const WallLook&) const = default;
  };

  std::vector<GridRectangle> runsOf(const std::vector<int>& styleCells,
                                    const std::function<int(const TileStyle&)>& valueOf) const;
  void mergeFloor();
  void mergeWalls();
  int lookOf(const TileStyle& tile);
  Json boxAt(const GridRectangle& cells, float y, Json scale) const;
  Json wallBox(const GridRectangle& cells, const WallLook& look, std::size_t number) const;
  int materialIndex(const std::string& base, Color color, std::vector<std::string>& names);
  std::string materialNamed(const std::string& base, Color color);

  const TiledMap& map_;
  const TileRules& rules_;
  TileColors colors_;
  std::vector<GridRectangle> floorRuns_;  // values index floorNames_
  std::vector<GridRectangle> wallRuns_;   // values index looks_
  Json materials_ = Json::object();
  std::map<std::string, std::string> materialOfColor_;  // "base colour" -> material name
  std::map<std::string, int> materialCount_;            // materials so far, by base name
  std::vector<std::string> floorNames_;
  std::vector<WallLook> looks_;
};

}  // namespace furtif
